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
    QMenuBar* MainMenu1 = nullptr;
    QMenu* PopupMenu1 = nullptr; // watch-list grid
    QMenu* PopupMenu2 = nullptr; // daily-history and trade-detail grids
    QMenu* PopupMenu3 = nullptr; // tray icon
    QMenu* PopupMenu4 = nullptr; // master-list grid

    // Builds every menu as a child of the window and installs MainMenu1 as its menu bar.
    static MainMenus build(QMainWindow* window);
    // The item with this designer name, or null.
    QAction* item(const QString& name) const;

private:
    QMainWindow* m_window = nullptr;
};

} // namespace tolvanik
