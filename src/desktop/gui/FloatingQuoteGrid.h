#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QMenu;

namespace tolvanik {

class ContentMask;
class DataGrid;
class SharedDatasets;
class WindowMover;

// The full floating quote grid: the whole watch list on a see-through, frameless, always-on-top
// window that the user drags anywhere and closes from its icon's menu.
class FloatingQuoteGrid final : public QWidget {
    Q_OBJECT

public:
    explicit FloatingQuoteGrid(SharedDatasets& data);
    ~FloatingQuoteGrid() override;

    QWidget* iconStrip() const { return m_iconStrip; }
    QLabel* icon() const { return m_icon; }
    DataGrid* grid() const { return m_grid; }
    QMenu* menu() const { return m_menu; }
    QAction* closeAction() const { return m_closeAction; }
    ContentMask* contentMask() const { return m_mask; }

    // "关闭": hides the window; the main window is left as it is.
    void closeGrid();
    // On application minimise: shown in the normal state at the current geometry.
    void showOnApplicationMinimize();
    // The main window's hidden button: hides the main window and shows this one.
    void showInPlaceOf(QWidget* mainWindow);

signals:
    // A press handed the window to the system to move.
    void moveRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildGrid(SharedDatasets& data);
    // At least the design size; taller to show every row (up to the screen's height) and wider
    // only when the columns need it. The top-left corner stays.
    void fitToContent();

    QWidget* m_iconStrip;
    QLabel* m_icon;
    DataGrid* m_grid;
    QMenu* m_menu;
    QAction* m_closeAction;
    WindowMover* m_mover;
    ContentMask* m_mask;
};

} // namespace tolvanik
