#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QMenu;

namespace tolvanik {

class ContentMask;
class DataGrid;
class ShakeAnimator;
class SharedDatasets;
class WindowMover;

// The compact desktop monitor: a see-through, frameless, always-on-top strip at the top right
// of the screen with the monitored stocks and the indices. It has no owner, so it stays on
// screen while the main window hides, and no taskbar entry.
class DesktopMonitor final : public QWidget {
    Q_OBJECT

public:
    explicit DesktopMonitor(SharedDatasets& data);
    ~DesktopMonitor() override;

    QWidget* iconStrip() const { return m_iconStrip; }
    QLabel* icon() const { return m_icon; }
    QWidget* stocksPanel() const { return m_stocksPanel; }
    DataGrid* stocksGrid() const { return m_stocksGrid; }
    QWidget* indicesPanel() const { return m_indicesPanel; }
    DataGrid* indicesGrid() const { return m_indicesGrid; }
    QMenu* menu() const { return m_menu; }
    QAction* compactModeAction() const { return m_compactModeAction; }
    QAction* shakeAction() const { return m_shakeAction; }
    // "通知提醒" (checked at start) and "声音提醒" (unchecked): what an alert mark that appears
    // brings besides the shake; the application's alert notifier reads them.
    QAction* alertNoticeAction() const { return m_alertNoticeAction; }
    QAction* alertSoundAction() const { return m_alertSoundAction; }
    QAction* iconOnlyAction() const { return m_iconOnlyAction; }
    QAction* showQuotesAction() const { return m_showQuotesAction; }
    QAction* closeDesktopAction() const { return m_closeDesktopAction; }
    QAction* exitAction() const { return m_exitAction; }

    // Menu commands, as if the user chose the item (checkable items toggle their mark).
    void closeDesktop(); // "关闭桌面"
    void exitProgram(); // "退出软件"
    void toggleCompactMode(); // "精减模式"
    void toggleIconOnly(); // "只显示图标"
    void toggleShakeReminder(); // "抖动提醒"
    void toggleExpanded();

    // Left = work-area width of the primary screen − own width; top = 0.
    void placeAtTopRight();
    // The size the commands set; the window is larger where its rows or values need it.
    QSize baseSize() const { return m_baseSize; }
    ContentMask* contentMask() const { return m_mask; }
    // The three sizes, each ending at the top right.
    void showExpanded(); // grids shown, 240 × 260
    void showCollapsed(); // icon only, 35 × 35
    // Compact mode (compactModeAction checked, width 240) or full mode (six more columns, width 580).
    void setCompactMode(bool compact);
    bool isCompactMode() const;

    // Queues one shake and returns at once; shakes play one after another.
    void requestShake();
    bool isShaking() const;
    int queuedShakes() const;
    // A tick's shakes that have not played by the next tick are dropped: the tick does not wait
    // for them, so otherwise they would pile up while alerts last.
    void dropQueuedShakes();
    // "抖动提醒" is checked.
    bool shakeEnabled() const;
    // True from start-up until the monitor is first opened or closed from its own menu.
    bool isUnusedSinceStart() const { return m_unusedSinceStart; }
    // Whether an alerting stock with its own shake flag set may shake the monitor now.
    bool shakeAllowed() const;

    // "桌面监控": needs at least one monitored stock, else says so and changes nothing. Otherwise
    // marks the monitor used, sets width 240, places it at the top right, shows it and emits
    // opened(), on which the main window hides. A database error is shown and ends the command.
    void openFromMenu();

    // On application minimise: shown in the normal state at the current geometry.
    void showOnApplicationMinimize();

signals:
    void opened();
    // "关闭桌面": the monitor hid itself; the main window must be shown.
    void closeDesktopRequested();
    // "退出软件".
    void exitRequested();
    // The answer of shakeAllowed() changed; the monitoring cycle reads it on its own thread.
    void shakeAllowedChanged(bool allowed);
    void shakeFinished();
    // A press on the strip or the icon handed the window to the system to move.
    void moveRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildGrids(SharedDatasets& data);
    // Sets the commands' size and grows it to the content; `place` puts it at the top right,
    // otherwise the right edge stays where it is.
    void setBaseSize(int width, int height, bool place);
    void fitToContent();
    void buildMenu();
    void setPanelsVisible(bool visible);
    void markUsed();
    void announceShakeAllowed();

    SharedDatasets& m_data;

    QWidget* m_iconStrip;
    QLabel* m_icon;
    QWidget* m_stocksPanel;
    DataGrid* m_stocksGrid;
    QWidget* m_indicesPanel;
    DataGrid* m_indicesGrid;
    QMenu* m_menu;
    QAction* m_compactModeAction = nullptr;
    QAction* m_shakeAction = nullptr;
    QAction* m_alertNoticeAction = nullptr;
    QAction* m_alertSoundAction = nullptr;
    QAction* m_iconOnlyAction = nullptr;
    QAction* m_showQuotesAction = nullptr;
    QAction* m_closeDesktopAction = nullptr;
    QAction* m_exitAction = nullptr;
    ShakeAnimator* m_shaker;
    WindowMover* m_mover;
    ContentMask* m_mask;
    QSize m_baseSize;
    bool m_unusedSinceStart = true;
    bool m_announcedShakeAllowed = false;
};

} // namespace tolvanik
