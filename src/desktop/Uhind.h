#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QMenu;

namespace tolvanik {

class DataGrid;
class TData;
class TFhind2;
class WindowMover;

// The full floating quote grid: the whole watch list on a see-through, frameless, always-on-top
// window that the user drags anywhere and closes from its icon's menu.
class TFHind final : public QWidget {
    Q_OBJECT

public:
    explicit TFHind(TData& data);
    ~TFHind() override;

    QWidget* Panel1() const { return m_panel1; }
    QLabel* Image1() const { return m_image1; }
    DataGrid* DBGridEh1() const { return m_grid; }
    QMenu* PopupMenu1() const { return m_popupMenu1; }
    QAction* N1() const { return m_n1; }

    // "关闭": hides the window; the main window is left as it is.
    void N1Click();
    // On application minimise: shown in the normal state at the current geometry.
    void ApplicationEvents1Minimize();
    // The main window's hidden button: hides the main window and shows this one.
    void Button4Click(QWidget* mainWindow);

signals:
    // A press handed the window to the system to move.
    void moveRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildGrid(TData& data);

    QWidget* m_panel1;
    QLabel* m_image1;
    DataGrid* m_grid;
    QMenu* m_popupMenu1;
    QAction* m_n1;
    WindowMover* m_mover;
};

// The application was minimised: both floating windows come up, wherever they were.
void ApplicationMinimizeHook(TFhind2& monitor, TFHind& grid);

} // namespace tolvanik
