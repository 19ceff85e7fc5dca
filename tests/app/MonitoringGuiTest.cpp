// Monitoring from the menus: stop and start while a tick runs, a database error that ends
// monitoring with one message, network trouble shown as a note, and a database that will not open.

#include "support/EnvironmentGuard.h"
#include "support/GuiMainWindowFixture.h"

#include "app/MainStatusBar.h"
#include "app/StartUpSequence.h"
#include "stocks/WatchList.h"
#include "store/Database.h"
#include "store/gui/DatasetModel.h"

#include <QApplication>
#include <QMessageBox>

namespace tolvanik::test {
namespace {

// Fixture for monitoring through the main window; each test opens the window itself through
// openWindow, whose first argument is the open-market tick interval in milliseconds.
class MonitoringGuiTest : public GuiMainWindowFixture {
protected:
    // Holds the next quote request back for a while, so the test can act during that tick.
    void slowNextTick() { m_market->queueFaults({ sim::Fault::Delay }); }
};

// The queued Delay fault holds back the first tick, so N34 is triggered while that tick's request
// is still pending; the tick must then end as cancelled, leave zxj empty in t_ss and not be
// followed by another.
TEST_F(MonitoringGuiTest, StopDuringATickEndsItsRequestsWritesNothingAndStartsNoOther)
{
    // Queued before openWindow, so the delay lands on the first request that monitoring sends.
    slowNextTick();
    openWindow(50, Monitoring::On);
    MonitoringCycle* cycle = m_window->monitoringCycle();
    QSignalSpy started(cycle, &MonitoringCycle::tickStarted);
    QSignalSpy finished(cycle, &MonitoringCycle::tickFinished);
    ASSERT_TRUE(started.wait(5000));
    // isTickRunning confirms the delayed request is still outstanding when the stop comes.
    ASSERT_TRUE(cycle->isTickRunning());

    item("N34")->trigger();
    // Monitoring is off straight after the trigger, before the running tick has finished.
    EXPECT_FALSE(cycle->isEnabled());
    ASSERT_TRUE(waitForTicks(finished, 1));
    EXPECT_TRUE(finished.at(0).at(0).value<TickResult>().cancelled) << "the held-back request was not waited for";
    // No row of t_ss may have zxj set, so nothing the cancelled tick received was written.
    EXPECT_EQ(queryNumber("SELECT count(*) FROM t_ss WHERE zxj IS NOT NULL"), 0.0) << "a stopped tick writes nothing";
    EXPECT_FALSE(cycle->isEnabled()) << "the tick must not switch monitoring back on";
    // A 400 ms wait with no tickStarted, and a count still at 1, show that the stop also ended the
    // scheduling of later ticks.
    EXPECT_FALSE(started.wait(400)) << "no tick after stop";
    EXPECT_EQ(started.count(), 1);

    item("N36")->trigger();
    EXPECT_TRUE(started.wait(5000)) << "the tray menu's start resumes monitoring";
}

// Six start and stop triggers arrive while the first, delayed tick runs; none may begin a second
// tick beside it, and monitoring must end up on.
TEST_F(MonitoringGuiTest, StartDuringATickNeverRunsASecondTick)
{
    slowNextTick();
    openWindow(50, Monitoring::On);
    MonitoringCycle* cycle = m_window->monitoringCycle();
    int running = 0;
    int mostAtOnce = 0;
    // running counts ticks between tickStarted and tickFinished, and mostAtOnce keeps the highest
    // value it reached, so any overlap would show as 2 or more.
    QObject::connect(cycle, &MonitoringCycle::tickStarted, [&] { mostAtOnce = std::max(mostAtOnce, ++running); });
    QObject::connect(cycle, &MonitoringCycle::tickFinished, [&] { --running; });
    QSignalSpy started(cycle, &MonitoringCycle::tickStarted);
    QSignalSpy finished(cycle, &MonitoringCycle::tickFinished);
    ASSERT_TRUE(started.wait(5000));

    // Every way of switching monitoring on, also after a stop, while the slow tick runs.
    for (const char* name : { "N35", "N36", "N34", "N35", "N37", "N36" })
        item(name)->trigger();
    // Right after the triggers, the first tick is still running and is the only one started.
    EXPECT_TRUE(cycle->isTickRunning());
    EXPECT_EQ(started.count(), 1);
    // Three finished ticks let the ticks started after the delay ended be checked for overlap too.
    ASSERT_TRUE(waitForTicks(finished, 3));
    EXPECT_EQ(mostAtOnce, 1);
    // The list ends with N36, and monitoring is expected on afterwards.
    EXPECT_TRUE(cycle->isEnabled());
}

// Adds up to 600 more stocks and checks that, by the time tickFinished is emitted, the watch list
// model shows a price in every row.
TEST_F(MonitoringGuiTest, ATickOfManyStocksIsShownWholeBeforeItsEndIsTold)
{
    // Enough stocks for the window to take their values over several turns of its event loop.
    {
        // The braces close db and codes before the window opens, and the codes are collected first
        // so that no insert runs while the SELECT is still stepping.
        Database db = Database::open(m_dbPath);
        // Only codes in t_gp that are not already in t_ss are taken, so none is added twice.
        Statement codes = db.prepare("SELECT code FROM t_gp WHERE code NOT IN (SELECT code FROM t_ss) LIMIT 600");
        std::vector<std::string> more;
        while (codes.step())
            more.push_back(codes.text(0));
        for (const std::string& code : more)
            AddToWatchList(db, code, { "10", "100", "0", "0", "1" });
    }
    openWindow(50, Monitoring::On);
    MonitoringCycle* cycle = m_window->monitoringCycle();
    const DatasetModel* list = m_data->watchList();
    // -1 means not yet measured; the lambda fills it once, on the first tickFinished, and ignores
    // later ticks.
    int rowsWithoutPrice = -1;
    QObject::connect(cycle, &MonitoringCycle::tickFinished, [&] {
        if (rowsWithoutPrice >= 0)
            return;
        rowsWithoutPrice = 0;
        // Counting inside the slot reads the model at the moment the end is told, not after
        // further event-loop turns.
        for (int r = 0; r < list->rowCount(); ++r)
            rowsWithoutPrice += list->value(r, QStringLiteral("zxj")).isNull() ? 1 : 0;
    });
    QSignalSpy finished(cycle, &MonitoringCycle::tickFinished);
    ASSERT_TRUE(waitForTicks(finished, 1));
    // More than 600 rows means the added codes are listed along with at least one earlier row.
    ASSERT_GT(list->rowCount(), 600);
    EXPECT_EQ(rowsWithoutPrice, 0) << "every row the tick wrote shows when its end is told";
    // rowsWritten equal to rowCount means the tick wrote a price for every listed row.
    EXPECT_EQ(finished.at(0).at(0).value<TickResult>().watchList.rowsWritten, list->rowCount());
}

// A fake clock drives the market-hours rule: closed at 09:14:59, open at 09:15:00 and closed again
// at 15:15, checked through nextDelay and the third status-bar panel.
TEST_F(MonitoringGuiTest, OutsideMarketHoursATickOnceAMinuteAndTheFirstOfTheSessionOnTime)
{
    openWindow(50, Monitoring::Off);
    MonitoringCycle* cycle = m_window->monitoringCycle();
    using namespace std::chrono;
    // Beijing time (UTC+8): a Monday, 09:14:59.
    system_clock::time_point now = sys_days(year(2026) / 12 / 14) + hours(1) + minutes(14) + seconds(59);
    // The lambda captures now by reference, so advancing now later moves the cycle's clock without
    // calling followMarketHours again.
    cycle->followMarketHours([&now] { return now; });
    QSignalSpy finished(cycle, &MonitoringCycle::tickFinished);
    // followMarketHours is set before monitoring is switched on, so the first tick already sees
    // the fake time.
    cycle->setEnabled(true);
    ASSERT_TRUE(waitForTicks(finished, 1)) << "the first tick comes at once, closed or not";
    EXPECT_TRUE(cycle->isMarketClosed());
    // The expected 1000 ms is the gap from 09:14:59 to 09:15:00, which is shorter than the 60'000
    // ms closed interval checked below.
    EXPECT_EQ(cycle->nextDelay(), 1000) << "the next tick is due at the opening, not a minute later";
    EXPECT_TRUE(m_window->statusBarPanels()->panelText(2).startsWith(QStringLiteral("休市")))
        << m_window->statusBarPanels()->panelText(2).toStdString();

    // At 09:15:00 the next tick must find the market open and fall back to the 50 ms interval
    // given to openWindow.
    now += seconds(1);
    ASSERT_TRUE(waitForTicks(finished, 2));
    EXPECT_FALSE(cycle->isMarketClosed());
    EXPECT_EQ(cycle->nextDelay(), 50);
    EXPECT_FALSE(m_window->statusBarPanels()->panelText(2).contains(QStringLiteral("休市")));

    // Six hours later is past the close, so ticks return to one a minute.
    now += hours(6); // 15:15
    ASSERT_TRUE(waitForTicks(finished, 3));
    EXPECT_TRUE(cycle->isMarketClosed());
    EXPECT_EQ(cycle->nextDelay(), 60'000);
}

// A trigger on t_ss aborts any update of zxj with the text 'disk says no', so the first tick's
// write fails in the database.
TEST_F(MonitoringGuiTest, DatabaseErrorStopsMonitoringWithOneMessage)
{
    exec("CREATE TRIGGER refuse BEFORE UPDATE OF zxj ON t_ss BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    openWindow(50, Monitoring::On);
    MonitoringCycle* cycle = m_window->monitoringCycle();
    QSignalSpy errors(cycle, &MonitoringCycle::databaseError);
    QSignalSpy started(cycle, &MonitoringCycle::tickStarted);
    // databaseError must switch monitoring off and open exactly one critical box that carries the
    // database's own text.
    ASSERT_TRUE(errors.wait(5000));
    EXPECT_FALSE(cycle->isEnabled());
    EXPECT_FALSE(started.wait(400)) << "monitoring stays off";
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].kind, MessageBox::Kind::Critical);
    EXPECT_TRUE(m_boxes[0].text.contains("disk says no")) << m_boxes[0].text.toStdString();

    // Starting again meets the same error and says so once more, once.
    item("N35")->trigger();
    ASSERT_TRUE(errors.wait(5000));
    EXPECT_EQ(m_boxes.size(), 2u);
    EXPECT_FALSE(cycle->isEnabled());
}

// The same failing query is set three times while real message boxes are in use; only one box
// naming no_such_table may be visible at the end.
TEST_F(MonitoringGuiTest, AFailedRereadIsShownOnceWhileItsBoxIsOpen)
{
    openWindow();
    MessageBox::clearHook(); // real boxes: the second failure must not open a second one
    for (int i = 0; i < 3; ++i)
        m_data->masterList()->setSql(QStringLiteral("SELECT * FROM no_such_table"), {});
    int shown = 0;
    // Every visible box about no_such_table is counted and closed, so none is left open for the
    // next test.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->isVisible() && box->text().contains("no_such_table")) {
            ++shown;
            box->close();
        }
    }
    EXPECT_EQ(shown, 1);
}

// One network fault case: name becomes the test's suffix, fault is set on the simulated market,
// and noteStart is how the third status-bar panel must begin.
struct NoteCase {
    const char* name;
    sim::Fault fault;
    const char* noteStart;
};

class NetworkNoteGuiTest : public GuiMainWindowFixture, public ::testing::WithParamInterface<NoteCase> { };

TEST_P(NetworkNoteGuiTest, TroubleFromTheServiceIsANoteNotAMessage)
{
    m_market->setFault(GetParam().fault);
    openWindow(50, Monitoring::On);
    QSignalSpy finished(m_window->monitoringCycle(), &MonitoringCycle::tickFinished);
    // Two finished ticks show that the fault did not stop monitoring after the first.
    ASSERT_TRUE(waitForTicks(finished, 2));
    EXPECT_TRUE(m_window->statusBarPanels()->panelText(2).startsWith(QString::fromUtf8(GetParam().noteStart)))
        << m_window->statusBarPanels()->panelText(2).toStdString();
    EXPECT_TRUE(m_window->monitoringCycle()->isEnabled());
    // An empty m_boxes shows that the fault was only a note, never a message box.
    EXPECT_TRUE(m_boxes.empty());
}

// The lambda names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(Faults, NetworkNoteGuiTest,
    ::testing::Values(NoteCase { "ServerError", sim::Fault::Http500, "网络无应答" },
        NoteCase { "NonNumericPrice", sim::Fault::NonNumericPrice, "跳过" },
        NoteCase { "FewerLines", sim::Fault::FewerLines, "跳过" }),
    [](const auto& info) { return std::string(info.param.name); });

class StartUpGuiTest : public GuiMainWindowFixture { };

// The database path points into a folder that does not exist; the window must still come up, with
// one critical box titled Tolvanik that names the path.
TEST_F(StartUpGuiTest, DatabaseThatCannotBeOpenedIsReportedOnceAndMonitoringStaysOff)
{
    StartOptions options;
    options.databasePath = QString::fromStdString(m_dir.file("missing/Data.db"));
    StartUpSequence startUp(options);
    QSignalSpy created(&startUp, &StartUpSequence::windowsCreated);
    startUp.begin();
    ASSERT_TRUE(created.wait(5000));
    ASSERT_NE(startUp.mainWindow(), nullptr);
    EXPECT_TRUE(startUp.mainWindow()->isVisible());
    EXPECT_FALSE(startUp.mainWindow()->monitoringCycle()->isEnabled());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].kind, MessageBox::Kind::Critical);
    EXPECT_TRUE(m_boxes[0].text.contains("missing")) << m_boxes[0].text.toStdString();
    EXPECT_EQ(m_boxes[0].title, "Tolvanik");
    // Waiting 100 ms more catches any second report that arrives later through the event loop.
    QTest::qWait(100);
    EXPECT_EQ(m_boxes.size(), 1u);
}

// Demo start with all three service URL variables unset: the demo must set TOLVANIK_QUOTE_URL to
// its simulated market's base URL, start monitoring and fill the watch list without a box.
TEST_F(StartUpGuiTest, DemoStartsOnTheSimulatedMarketWithItsOwnDatabase)
{
    // The demo points the services at its market; the guard puts the addresses back whatever happens.
    EnvironmentGuard environment;
    // Unsetting the variables first means the value checked below can only have come from the
    // demo.
    for (const char* name : { "TOLVANIK_QUOTE_URL", "TOLVANIK_HISTORY_URL", "TOLVANIK_TRADES_URL" })
        environment.unset(name);
    StartOptions options;
    options.demo = true;
    options.freshDemoDatabase = true;
    StartUpSequence startUp(options);
    QSignalSpy created(&startUp, &StartUpSequence::windowsCreated);
    startUp.begin();
    ASSERT_TRUE(created.wait(5000));
    EXPECT_TRUE(startUp.mainWindow()->windowTitle().endsWith(" [演示]"));
    EXPECT_EQ(qgetenv("TOLVANIK_QUOTE_URL").toStdString(), startUp.market()->baseUrl());
    EXPECT_TRUE(startUp.mainWindow()->monitoringCycle()->isEnabled());
    // A fresh demo database must already hold watch list rows.
    EXPECT_GT(startUp.datasets()->watchList()->rowCount(), 0);
    EXPECT_TRUE(m_boxes.empty());
}

} // namespace
} // namespace tolvanik::test
