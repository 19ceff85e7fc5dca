#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QMenu;

namespace tolvanik {

class Database;
class DataGrid;
class ShakeAnimator;
class TData;
class WindowMover;

// The compact desktop monitor: a see-through, frameless, always-on-top strip at the top right
// of the screen with the monitored stocks and the indices. It has no owner, so it stays on
// screen while the main window hides, and no taskbar entry.
class TFhind2 final : public QWidget {
    Q_OBJECT

public:
    explicit TFhind2(TData& data);
    ~TFhind2() override;

    QWidget* Panel1() const { return m_panel1; }
    QLabel* Image1() const { return m_image1; }
    QWidget* Panel3() const { return m_panel3; }
    DataGrid* DBGridEh1() const { return m_grid1; }
    QWidget* Panel2() const { return m_panel2; }
    DataGrid* DBGridEh2() const { return m_grid2; }
    QMenu* PopupMenu1() const { return m_popupMenu1; }
    QAction* N3() const { return m_n3; }
    QAction* N7() const { return m_n7; }
    QAction* N5() const { return m_n5; }
    QAction* N6() const { return m_n6; }
    QAction* N1() const { return m_n1; }
    QAction* N2() const { return m_n2; }

    // Menu commands, as if the user chose the item (checkable items toggle their mark).
    void N1Click(); // "关闭桌面"
    void N2Click(); // "退出软件"
    void N3Click(); // "精减模式"
    void N5Click(); // "只显示图标"
    void N7Click(); // "抖动提醒"
    void Image1DblClick();

    // Left = work-area width of the primary screen − own width; top = 0.
    void PlaceAtTopRight();
    // The three sizes, each ending at the top right.
    void ShowExpanded(); // grids shown, 240 × 260
    void ShowCollapsed(); // icon only, 35 × 35
    // Compact mode (N3 checked, width 240) or full mode (six more columns, width 580).
    void SetCompactMode(bool compact);
    bool isCompactMode() const;

    // Queues one shake and returns at once; shakes play one after another.
    void ShakeDesktopMonitor();
    bool isShaking() const;
    int queuedShakes() const;
    // A tick's shakes that have not played by the next tick are dropped: the tick does not wait
    // for them, so otherwise they would pile up while alerts last.
    void dropQueuedShakes();
    // "抖动提醒" is checked.
    bool shakeEnabled() const;

    // On application minimise: shown in the normal state at the current geometry.
    void ApplicationEvents1Minimize();

signals:
    // "关闭桌面": the monitor hid itself; the main window must be shown.
    void closeDesktopRequested();
    // "退出软件".
    void exitRequested();
    void shakeSettingChanged(bool enabled);
    void shakeFinished();
    // A press on the strip or the icon handed the window to the system to move.
    void moveRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildGrids(TData& data);
    void buildMenu();
    void setPanelsVisible(bool visible);

    QWidget* m_panel1;
    QLabel* m_image1;
    QWidget* m_panel3;
    DataGrid* m_grid1;
    QWidget* m_panel2;
    DataGrid* m_grid2;
    QMenu* m_popupMenu1;
    QAction* m_n3 = nullptr;
    QAction* m_n7 = nullptr;
    QAction* m_n5 = nullptr;
    QAction* m_n6 = nullptr;
    QAction* m_n1 = nullptr;
    QAction* m_n2 = nullptr;
    ShakeAnimator* m_shaker;
    WindowMover* m_mover;
};

// The open command ("桌面监控"): needs at least one monitored stock, else says so and changes
// nothing. Otherwise hides the main window, marks the monitor used, sets width 240, places it at
// the top right and shows it. A database error is shown and ends the command. True when opened.
bool OpenDesktopMonitor(Database* db, QWidget* mainWindow, TFhind2& monitor, bool& desktopMonitorUnused);

// The main window's answer to "关闭桌面": shows itself, marks the monitor used, hides the monitor.
void CloseDesktopMonitor(QWidget* mainWindow, TFhind2& monitor, bool& desktopMonitorUnused);

// Whether an alerting stock with its shake flag set shakes the monitor now (for the tick).
bool DesktopShakeAllowed(bool desktopMonitorUnused, const TFhind2& monitor);

} // namespace tolvanik
