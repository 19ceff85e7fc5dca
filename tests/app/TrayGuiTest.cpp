// Minimise and close through the frame send the window to the tray with a balloon; without a
// tray it stays on the taskbar. A minimise by another path sends it away without a balloon.

#include "support/GuiMainWindowFixture.h"

#include "app/MainStatusBar.h"
#include "app/TrayIcon.h"

#include <QMenu>

#include <QCloseEvent>
#include <QWindow>

namespace tolvanik::test {
namespace {

enum class Path { FrameClose, FrameMinimize, MinimizeFromCode };

struct TrayCase {
    const char* name;
    bool trayAvailable;
    Path path;
};

class TrayGuiTest : public GuiMainWindowFixture, public ::testing::WithParamInterface<TrayCase> {
protected:
    void leaveBy(Path path)
    {
        switch (path) {
        case Path::FrameClose: {
            // What the window system sends when the frame's close button is clicked.
            QCloseEvent close;
            QCoreApplication::sendEvent(m_window->windowHandle(), &close);
            break;
        }
        case Path::FrameMinimize:
            m_window->windowHandle()->setWindowState(Qt::WindowMinimized);
            break;
        case Path::MinimizeFromCode:
            m_window->showMinimized();
            break;
        }
    }

    bool sentAway() const { return m_trayAvailable ? !m_window->isVisible() : m_window->isMinimized(); }
};

TEST_P(TrayGuiTest, LeavingAndRestoringTheWindow)
{
    const TrayCase& c = GetParam();
    m_trayAvailable = c.trayAvailable;
    openWindow(1500, Monitoring::On);
    QSignalSpy minimized(m_window.get(), &MainWindow::minimized);
    TrayIcon* tray = m_window->trayIcon();
    EXPECT_FALSE(tray->isIconShown()) << "no icon before the first minimise";

    leaveBy(c.path);
    ASSERT_TRUE(WaitFor([&] { return sentAway(); }, 3000));
    EXPECT_EQ(minimized.count(), 1);
    EXPECT_EQ(tray->isIconShown(), c.trayAvailable);
    // Without a tray the window must stay reachable from the taskbar.
    if (!c.trayAvailable) {
        EXPECT_TRUE(m_window->isVisible());
    }

    const bool fromFrame = c.path != Path::MinimizeFromCode;
    const bool balloon = fromFrame && c.trayAvailable;
    EXPECT_EQ(tray->balloonCount(), balloon ? 1 : 0);
    if (balloon) {
        ASSERT_TRUE(tray->lastBalloon().has_value());
        EXPECT_EQ(tray->lastBalloon()->title, "温馨提示:");
        EXPECT_EQ(tray->lastBalloon()->text, "Tolvanik正在运行中.....");
        EXPECT_EQ(tray->lastBalloon()->milliseconds, 10000);
    }
    EXPECT_EQ(m_window->statusBarPanels()->panelText(2) == "Tolvanik正在运行中.....", fromFrame && !c.trayAvailable);
    EXPECT_TRUE(m_window->monitoringCycle()->isEnabled()) << "the program keeps monitoring";

    item("N8")->trigger();
    ASSERT_TRUE(WaitFor([&] { return m_window->isVisible() && !m_window->isMinimized(); }, 3000));
    EXPECT_EQ(tray->isIconShown(), c.trayAvailable) << "restoring leaves the icon";

    // A second trip works the same way and counts once more.
    leaveBy(c.path);
    ASSERT_TRUE(WaitFor([&] { return sentAway(); }, 3000));
    EXPECT_EQ(minimized.count(), 2);
    EXPECT_TRUE(m_boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, TrayGuiTest,
    ::testing::Values(TrayCase { "CloseToTray", true, Path::FrameClose },
        TrayCase { "MinimizeToTray", true, Path::FrameMinimize },
        TrayCase { "MinimizeFromCodeToTray", true, Path::MinimizeFromCode },
        TrayCase { "CloseWithoutTray", false, Path::FrameClose },
        TrayCase { "MinimizeWithoutTray", false, Path::FrameMinimize },
        TrayCase { "MinimizeFromCodeWithoutTray", false, Path::MinimizeFromCode }),
    [](const auto& info) { return std::string(info.param.name); });

class FrameCommandGuiTest : public GuiMainWindowFixture { };

TEST_F(FrameCommandGuiTest, OnlyTheWholeMinimiseAndCloseCommandsAreTaken)
{
    openWindow(1500);
    // Maximise, restore, and minimise with its low bits set go to the default handling.
    for (int command : { 0xF030, 0xF120, 0xF021, 0xF061 })
        EXPECT_FALSE(m_window->handleSystemCommand(command)) << std::hex << command;
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_window->trayIcon()->isIconShown());
    EXPECT_TRUE(m_window->handleSystemCommand(MainWindow::SC_CLOSE));
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(FrameCommandGuiTest, DoubleClickOnTheTrayIconRestores)
{
    openWindow(1500);
    m_window->handleSystemCommand(MainWindow::SC_MINIMIZE);
    ASSERT_FALSE(m_window->isVisible());
    m_window->trayIcon()->handleActivation(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(WaitFor([&] { return m_window->isVisible(); }, 3000));
}

// The icon reports a double-click as a first click and then the double-click. Opened on the first
// click, the menu would swallow the second and the window could never be restored this way.
TEST_F(FrameCommandGuiTest, ADoubleClickRestoresAndASingleClickOpensTheMenu)
{
    openWindow(1500);
    m_window->handleSystemCommand(MainWindow::SC_MINIMIZE);
    ASSERT_FALSE(m_window->isVisible());
    TrayIcon* tray = m_window->trayIcon();
    QMenu* menu = m_window->menus().trayMenu;

    tray->handleActivation(QSystemTrayIcon::Trigger);
    tray->handleActivation(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(WaitFor([&] { return m_window->isVisible(); }, 3000));
    EXPECT_FALSE(tray->isMenuPending());
    EXPECT_FALSE(menu->isVisible());

    tray->handleActivation(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(WaitFor([&] { return menu->isVisible(); }, 3000)) << "a single left click opens the menu";
    menu->hide();
}

} // namespace
} // namespace tolvanik::test
