#pragma once

#include <QString>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;

namespace tolvanik {

// The main window's menus with their designer names; items that later features fill in are
// present with their names and texts, and hidden items stay hidden.
struct MainMenus final {
    QMenuBar* menuBar = nullptr;
    QMenu* watchListMenu = nullptr; // watch-list grid
    QMenu* historyMenu = nullptr; // daily-history and trade-detail grids
    QMenu* trayMenu = nullptr; // tray icon
    QMenu* masterListMenu = nullptr; // master-list grid

    // Builds every menu as a child of the window and installs its menu bar.
    static MainMenus build(QMainWindow* window);
    // The item with this designer name, or null.
    QAction* item(const QString& name) const;

private:
    QMainWindow* m_window = nullptr;
};

} // namespace tolvanik
