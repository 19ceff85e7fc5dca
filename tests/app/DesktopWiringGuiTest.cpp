// The desktop windows joined to the main form: open, close, minimise and the shake condition.
#include "app/AlertNotifier.h"
#include "app/DesktopWiring.h"
#include "app/MainStatusBar.h"
#include "app/TrayIcon.h"
#include "desktop/gui/DesktopMonitor.h"
#include "desktop/gui/FloatingQuoteGrid.h"
#include "support/GuiMainWindowFixture.h"

using namespace tolvanik;
using namespace tolvanik::test;

namespace {

class DesktopWiringTest : public GuiMainWindowFixture {
protected:
    void openAll()
    {
        openWindow(50, Monitoring::On);
        m_monitor = std::make_unique<DesktopMonitor>(*m_data);
        m_grid = std::make_unique<FloatingQuoteGrid>(*m_data);
        ConnectDesktopWindows(*m_window, *m_monitor, *m_grid);
    }
    void TearDown() override
    {
        m_grid.reset();
        m_monitor.reset();
        GuiMainWindowFixture::TearDown();
    }
    std::unique_ptr<DesktopMonitor> m_monitor;
    std::unique_ptr<FloatingQuoteGrid> m_grid;
};

TEST_F(DesktopWiringTest, OpenAndCloseFromTheMenus)
{
    openAll();
    item("N32")->trigger();
    EXPECT_TRUE(m_monitor->isVisible());
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_FALSE(m_monitor->isUnusedSinceStart());
    EXPECT_EQ(m_monitor->width(), 240);

    m_monitor->closeDesktopAction()->trigger(); // 关闭桌面
    EXPECT_FALSE(m_monitor->isVisible());
    EXPECT_TRUE(m_window->isVisible());

    m_monitor->exitAction()->trigger(); // 退出软件 asks the application to end
    EXPECT_FALSE(m_window->monitoringCycle()->isEnabled());
}

TEST_F(DesktopWiringTest, NoMonitoredStockKeepsBothWindowsAsTheyWere)
{
    exec("UPDATE t_ss SET \"check\" = 0");
    openAll();
    item("N33")->trigger();
    EXPECT_FALSE(m_monitor->isVisible());
    EXPECT_TRUE(m_window->isVisible());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("至少需要选择一只监控股票"));
}

TEST_F(DesktopWiringTest, AnAlertMarkIsAnnouncedOncePerCrossingByTrayOrStatusBar)
{
    openWindow(50, Monitoring::Off);
    m_monitor = std::make_unique<DesktopMonitor>(*m_data);
    m_grid = std::make_unique<FloatingQuoteGrid>(*m_data);
    ConnectDesktopWindows(*m_window, *m_monitor, *m_grid);
    auto* notifier = m_monitor->findChild<AlertNotifier*>();
    ASSERT_NE(notifier, nullptr);
    int beeps = 0;
    notifier->setBeep([&beeps] { ++beeps; });
    TrayIcon* tray = m_window->trayIcon();
    tray->showIcon();
    // A tick that wrote 招商银行 with an alert line of 41.00 above and 39.00 below.
    const auto tick = [notifier](AlertKind kind, double price) {
        TickResult result;
        result.watchList.rowAlerts.push_back(
            { "sh600036", "招商银行", kind, kind == AlertKind::Fall ? 39.0 : 41.0, price });
        notifier->onTickFinished(result);
    };

    tick(AlertKind::None, 40.0);
    tick(AlertKind::Rise, 41.26); // crossing
    ASSERT_EQ(tray->balloonCount(), 1);
    EXPECT_EQ(tray->lastBalloon()->text, QStringLiteral("招商银行 涨过 41.00，现价 41.26"));
    tick(AlertKind::Rise, 41.5); // staying
    tick(AlertKind::None, 40.5); // leaving
    EXPECT_EQ(tray->balloonCount(), 1);
    tick(AlertKind::Rise, 41.1); // crossing again
    EXPECT_EQ(tray->balloonCount(), 2);
    EXPECT_EQ(beeps, 0) << "声音提醒 starts unchecked";

    m_monitor->alertSoundAction()->trigger();
    tick(AlertKind::None, 40.5);
    tick(AlertKind::Rise, 41.2);
    tick(AlertKind::Rise, 41.3);
    EXPECT_EQ(tray->balloonCount(), 3);
    EXPECT_EQ(beeps, 1);

    m_monitor->alertNoticeAction()->trigger(); // 通知提醒 off: the sound alone
    tick(AlertKind::None, 40.5);
    tick(AlertKind::Rise, 41.2);
    EXPECT_EQ(tray->balloonCount(), 3);
    EXPECT_EQ(beeps, 2);

    // Without a tray the third status panel says it, and keeps saying it after the next tick.
    m_monitor->alertNoticeAction()->trigger();
    m_monitor->alertSoundAction()->trigger();
    m_trayAvailable = false;
    tick(AlertKind::Fall, 38.9);
    EXPECT_EQ(m_window->statusBarPanels()->panelText(2), QStringLiteral("招商银行 跌破 39.00，现价 38.90"));
    m_window->statusBarPanels()->setNote(QStringLiteral("最后刷新"));
    tick(AlertKind::Fall, 38.8);
    EXPECT_EQ(m_window->statusBarPanels()->panelText(2), QStringLiteral("招商银行 跌破 39.00，现价 38.90"));
    EXPECT_EQ(tray->balloonCount(), 3);
    EXPECT_EQ(beeps, 2);
}

TEST_F(DesktopWiringTest, MinimisingBringsUpBothFloatingWindows)
{
    openAll();
    m_window->announceMinimized();
    EXPECT_TRUE(m_monitor->isVisible());
    EXPECT_TRUE(m_grid->isVisible());
    EXPECT_TRUE(m_monitor->isUnusedSinceStart()); // showing on minimise is not opening
}

TEST_F(DesktopWiringTest, AnAlertShakesOnlyAfterTheMonitorWasOpenedWithTheShakeOn)
{
    // Every stock alerts on every tick: its rise price is 0.01.
    exec("UPDATE t_ss SET jg = 0.01");
    openAll();
    QSignalSpy shakes(m_monitor.get(), &DesktopMonitor::shakeFinished);
    QSignalSpy ticks(m_window->monitoringCycle(), &MonitoringCycle::tickFinished);
    m_monitor->shakeAction()->trigger(); // 抖动提醒 on, but the monitor was never opened
    ASSERT_TRUE(waitForTicks(ticks, 2));
    EXPECT_EQ(shakes.count(), 0);
    EXPECT_FALSE(m_monitor->isShaking());

    item("N32")->trigger();
    ASSERT_TRUE(WaitFor([&] { return shakes.count() >= 1; }));
    // Four alerting stocks a tick, each shake a second long: what a tick could not play is
    // dropped when the next one starts, so the backlog never grows past one tick's worth.
    const int before = ticks.count();
    ASSERT_TRUE(waitForTicks(ticks, before + 3));
    EXPECT_LE(m_monitor->queuedShakes(), 4);
    m_monitor->shakeAction()->trigger(); // off: nothing more queued
    EXPECT_EQ(m_monitor->queuedShakes(), 0);
}

} // namespace
