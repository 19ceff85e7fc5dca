/*
 * Creates the window's menu bar and four context menus, giving each item a fixed object name.
 * build returns a MainMenus value whose menu pointers go to the widgets that pop them up, and
 * other code then reaches single items through item(). Because item() searches the window's
 * descendants by object name, it can find any action under the window, not only the ones built
 * here.
 */
#include "app/MainMenus.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace tolvanik {

namespace {

// A null name leaves the action unnamed. With visible false the item still exists in the menu but
// is not shown.
QAction* add(QMenu* menu, const char* name, const char* text, bool visible = true)
{
    QAction* a = menu->addAction(QString::fromUtf8(text));
    if (name)
        a->setObjectName(QString::fromUtf8(name));
    a->setVisible(visible);
    return a;
}

// Parenting to the owner ties the menu's lifetime to the window and puts its actions within reach
// of findChild.
QMenu* popup(QWidget* owner, const char* name)
{
    auto* m = new QMenu(owner);
    m->setObjectName(QString::fromUtf8(name));
    return m;
}

} // namespace

MainMenus MainMenus::build(QMainWindow* window)
{
    MainMenus m;
    m.m_window = window;

    m.menuBar = new QMenuBar(window);
    m.menuBar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* stocks = m.menuBar->addMenu(QStringLiteral("自选股"));
    stocks->setObjectName(QStringLiteral("MainMenu1Stocks"));
    add(stocks, "N29", "增加自选股");
    add(stocks, "N30", "移除自选股");
    add(stocks, "N31", "股票维护");
    QMenu* desktop = m.menuBar->addMenu(QStringLiteral("桌面监控"));
    desktop->setObjectName(QStringLiteral("MainMenu1Desktop"));
    add(desktop, "N39", "桌面监控");
    QMenu* settings = m.menuBar->addMenu(QStringLiteral("系统设置"));
    settings->setObjectName(QStringLiteral("MainMenu1Settings"));
    add(settings, "MainMenu1AlertSettings", "预警设置");
    add(settings, "MainMenu1AlertRecords", "预警记录");
    add(settings, "MainMenu1Parameters", "系统参数设置");
    // The whole settings menu is hidden in the bar, even though its three items are built and
    // named.
    settings->menuAction()->setVisible(false);
    QMenu* help = m.menuBar->addMenu(QStringLiteral("帮助"));
    help->setObjectName(QStringLiteral("MainMenu1Help"));
    add(help, "N17", "使用帮助");
    add(help, "N19", "联系我们");
    add(help, "N20", "关于我们");
    QMenu* quit = m.menuBar->addMenu(QStringLiteral("退出"));
    quit->setObjectName(QStringLiteral("MainMenu1Exit"));
    add(quit, "N23", "退出");
    window->setMenuBar(m.menuBar);

    m.watchListMenu = popup(window, "PopupMenu1");
    // Several commands appear in more than one menu under different names; each name is bound to a
    // command separately by the window.
    add(m.watchListMenu, "N32", "桌面监控");
    add(m.watchListMenu, "N35", "开始监控");
    add(m.watchListMenu, "N34", "停止监控");
    add(m.watchListMenu, "N6", "预警修改");
    add(m.watchListMenu, "N7", "移出自选");
    add(m.watchListMenu, "N40", "清空所有自选股");
    add(m.watchListMenu, "N3", "显示左边栏");
    add(m.watchListMenu, "N2", "隐藏左边栏");
    // Built but hidden, like the other items passed false.
    add(m.watchListMenu, "N4", "显示下边栏", false);
    add(m.watchListMenu, "N5", "隐藏下边栏", false);
    add(m.watchListMenu, "N1", "刷新");
    add(m.watchListMenu, "N24", "在股票软件查看", false);
    // The submenu's own action carries the name N25, so item("N25") returns the entry in the
    // parent menu. That entry starts hidden.
    QMenu* alerts = m.watchListMenu->addMenu(QStringLiteral("预警维护"));
    alerts->setObjectName(QStringLiteral("N25Menu"));
    alerts->menuAction()->setObjectName(QStringLiteral("N25"));
    alerts->menuAction()->setVisible(false);
    add(alerts, "N25Add", "增加");
    add(alerts, "N25Edit", "修改");

    m.historyMenu = popup(window, "PopupMenu2");
    add(m.historyMenu, "MenuItem1", "刷新");
    add(m.historyMenu, "MenuItem4", "显示下边栏");
    add(m.historyMenu, "MenuItem5", "隐藏下边栏");

    m.trayMenu = popup(window, "PopupMenu3");
    add(m.trayMenu, "N8", "显示主界面");
    add(m.trayMenu, "N33", "桌面监控");
    add(m.trayMenu, "N36", "开始监控");
    add(m.trayMenu, "N37", "停止监控");
    add(m.trayMenu, "N9", "关于");
    add(m.trayMenu, "N10", "帮助");
    add(m.trayMenu, "N11", "退出");

    m.masterListMenu = popup(window, "PopupMenu4");
    add(m.masterListMenu, "N21", "加入自选");
    add(m.masterListMenu, "N41", "隐藏");
    return m;
}

// Returns null when build has not run or no descendant action has the name. When several actions
// share a name, findChild returns one of them.
QAction* MainMenus::item(const QString& name) const { return m_window ? m_window->findChild<QAction*>(name) : nullptr; }

} // namespace tolvanik
