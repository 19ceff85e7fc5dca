/*
 * Walks the program through its windows and writes one PNG per state into a folder. start() grabs
 * the splash, speeds up the monitoring cycle and waits for two finished ticks, with a time-out,
 * before afterTicks() builds a list of step lambdas. runStep() runs one step per kSettleMs
 * single-shot timer, so each change has time to repaint before a later step saves it. A step may
 * set a waitUntil predicate that holds back the next step until a worker job ends, up to
 * kJobTimeoutMs. fail() and the end of the list each emit finished once, guarded by m_done; a
 * failed save only counts, and turns the final exit code into 1.
 */
#include "app/ScreenshotTour.h"

#include "alerts/gui/AlertConditionEditor.h"
#include "alerts/gui/AlertManagementDialog.h"
#include "app/AboutBox.h"
#include "app/AlertCommands.h"
#include "app/MainWindow.h"
#include "app/MonitoringCycle.h"
#include "app/SplashScreen.h"
#include "app/StartUpSequence.h"
#include "app/StockSearchPanel.h"
#include "app/WatchListCommands.h"
#include "app/WatchListGrid.h"
#include "desktop/gui/ContentMask.h"
#include "desktop/gui/DesktopScreenshots.h"
#include "history/gui/CandleChart.h"
#include "history/gui/DailyHistoryTab.h"
#include "history/gui/TradeDetailTab.h"
#include "stocks/gui/StockSettingsDialog.h"
#include "store/gui/DatasetModel.h"
#include "store/gui/SharedDatasets.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <cstdio>

namespace tolvanik {

namespace {

// Time for layouts and repaints to settle between a change and its picture.
constexpr int kSettleMs = 150;
// How long start() waits for the two monitoring ticks before giving up.
constexpr int kTickTimeoutMs = 30000;
// The tour's monitoring interval, so the two ticks come quickly.
constexpr int kFastIntervalMs = 100;
// Cap on one waitUntil predicate; runStep adds kSettleMs per failed poll, so 60000 / 150 allows
// 400 polls and the 401st (60150 ms) fails.
constexpr int kJobTimeoutMs = 60000;

// Looks the tab widget up by object name; returns null when there is none, and callers then leave
// the current tab as it is.
QTabWidget* BottomTabs(MainWindow& main) { return main.findChild<QTabWidget*>(QStringLiteral("cxPageControl2")); }

// Selects the first watch-list stock and fetches its daily history.
std::function<bool()> StartDailyHistoryImport(MainWindow& main)
{
    // Row 0 is selected before the click so the fetch acts on that stock.
    main.watchListGrid()->grid()->view()->selectRow(0);
    DailyHistoryTab* history = main.dailyHistoryTab();
    if (QTabWidget* tabs = BottomTabs(main))
        tabs->setCurrentWidget(history);
    history->fetchButton()->click();
    // Polled by runStep through waitUntil; true once the import has stopped.
    return [history] { return !history->isImportRunning(); };
}

// Selects the first watch-list stock and walks back over its last days of trades ("5" days).
std::function<bool()> StartTradeDetailWalk(MainWindow& main)
{
    main.watchListGrid()->grid()->view()->selectRow(0);
    TradeDetailTab* trades = main.tradeDetailTab();
    if (QTabWidget* tabs = BottomTabs(main))
        tabs->setCurrentWidget(trades);
    // On a non-editable combo box this changes the selection only when an item with exactly that
    // text exists.
    trades->dayCountBox()->setCurrentText(QStringLiteral("5"));
    trades->fetchButton()->click();
    return [trades] { return !trades->isWalkRunning(); };
}

// The notice that ends a job ("下载完成") is not part of the window's picture.
void CloseMessageBoxes()
{
    // Only visible message boxes among the top-level widgets are closed.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            w->close();
    }
}

} // namespace

// The sequence is kept by reference, so it must outlive the tour.
ScreenshotTour::ScreenshotTour(StartUpSequence& app, QString directory, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_dir(std::move(directory))
{
}

void ScreenshotTour::start()
{
    // mkpath also succeeds when the folder already exists, so the same folder can be used again.
    if (!QDir().mkpath(m_dir)) {
        fail(QStringLiteral("cannot create ") + m_dir);
        return;
    }
    // A local splash, shown only for its picture and destroyed when start() returns.
    SplashScreen splash;
    splash.show();
    save(&splash, QStringLiteral("splash.png"));
    splash.hide();

    // Null until StartUpSequence::createWindows() has run, which is why start() must come after
    // it.
    MainWindow* main = m_app.mainWindow();
    MonitoringCycle* cycle = main->monitoringCycle();
    // Switched off while the interval changes and switched on again only after both handlers are
    // connected, so no finished tick goes uncounted.
    cycle->setEnabled(false);
    cycle->setInterval(kFastIntervalMs);
    // Only the second tick calls afterTicks(); later ticks raise the count past 2 and do nothing.
    connect(cycle, &MonitoringCycle::tickFinished, this, [this] {
        if (++m_ticks == 2)
            afterTicks();
    });
    // A database error at any point ends the tour; fail() ignores it once the tour is done.
    connect(cycle, &MonitoringCycle::databaseError, this, [this](const QString& m) { fail(m); });
    cycle->setEnabled(true);
    // This timer fires even after success; by then m_ticks is at least 2 and nothing happens.
    QTimer::singleShot(kTickTimeoutMs, this, [this] {
        if (m_ticks < 2)
            fail(QStringLiteral("no two ticks within the time-out"));
    });
}

// Stops monitoring so the figures stay still, then lists the steps. A picture is usually taken one
// step after the change that sets it up, giving the window one settle interval to repaint.
void ScreenshotTour::afterTicks()
{
    MainWindow* main = m_app.mainWindow();
    main->monitoringCycle()->setEnabled(false);
    m_steps = {
        [main, this] {
            save(main, QStringLiteral("main.png"));
            QScrollBar* sideways = main->watchListGrid()->grid()->view()->horizontalScrollBar();
            // Scrolls the grid to its right edge for the next step's picture.
            sideways->setValue(sideways->maximum());
        },
        [main, this] {
            save(main, QStringLiteral("main-scrolled.png"));
            // Back to the left edge, so later pictures of the grid start there.
            main->watchListGrid()->grid()->view()->horizontalScrollBar()->setValue(0);
        },
        [main] {
            main->showSearchPanel();
            // Typing fires textChanged, so the panel's search runs before the next step's picture.
            main->searchPanel()->searchBox()->setText(QStringLiteral("PA"));
        },
        [main, this] { save(main, QStringLiteral("main-left-panel.png")); },
        [main] {
            main->hideSearchPanel();
            main->showBottomPanel();
        },
        [main, this] { save(main, QStringLiteral("main-bottom-panel.png")); },
        [main, this] { waitUntil(StartDailyHistoryImport(*main)); },
        [main] {
            // The chart's crosshair on a day some way back, as a mouse over the chart puts it.
            CandleChart* chart = main->dailyHistoryTab()->chart();
            // Six entries before the crosshair's current index, e.g. index 59 becomes 53.
            chart->showCrosshairAt(chart->crosshairIndex() - 6);
        },
        [main, this] { save(main, QStringLiteral("main-daily-history.png")); },
        [main, this] { waitUntil(StartTradeDetailWalk(*main)); },
        [main, this] {
            CloseMessageBoxes();
            save(main, QStringLiteral("main-trade-details.png"));
        },
        [main] {
            main->hideBottomPanel();
            main->showAboutBox();
        },
        [main, this] {
            save(main->aboutBox(), QStringLiteral("about.png"));
            main->aboutBox()->close();
            QMenu* tray = main->menus().trayMenu;
            // Popped up at the centre of the main window so the menu is on screen when the next
            // step grabs it.
            tray->popup(main->geometry().center());
        },
        [main, this] {
            save(main->menus().trayMenu, QStringLiteral("tray-menu.png"));
            main->menus().trayMenu->hide();
            // Opens the add dialog; the empty step that follows adds one more settle interval
            // before it is saved.
            addFirstUnlistedStock(main);
        },
        [] { /* the quote of the stock being added arrives */ },
        [main, this] {
            WatchListCommands* commands = main->watchListCommands();
            save(commands->settingsDialog(), QStringLiteral("settings-add.png"));
            commands->settingsDialog()->close();
            // editSelectedStock() works on the selection, so row 0 is selected first.
            main->watchListGrid()->grid()->view()->selectRow(0);
            commands->editSelectedStock();
            main->monitoringCycle()->setEnabled(false);
        },
        [main, this] {
            save(main->watchListCommands()->settingsDialog(), QStringLiteral("settings-edit.png"));
            main->watchListCommands()->settingsDialog()->close();
        },
        [main] {
            // The editor after "智能推荐" on the first demo stock.
            main->watchListGrid()->grid()->view()->selectRow(0);
            // editor() can be null here; the suggestion is then skipped, and the next step's check
            // ends the tour.
            main->alertCommands()->addCondition();
            if (AlertConditionEditor* editor = main->alertCommands()->editor())
                editor->suggestValues();
        },
        [main, this] {
            AlertCommands* alerts = main->alertCommands();
            if (!alerts->editor()) {
                fail(QStringLiteral("the alert editor did not open"));
                return;
            }
            save(alerts->editor(), QStringLiteral("alert-editor.png"));
            // "增加" again stores the suggested record; closing the editor drops the new one.
            alerts->showManagement();
            alerts->addCondition();
            alerts->editor()->close();
        },
        [main, this] {
            // Opened by showManagement() in the step before.
            AlertManagementDialog* management = main->alertCommands()->managementDialog();
            save(management, QStringLiteral("alert-management.png"));
            management->close();
        },
        [this] {
            const QStringList written
                = SaveDesktopScreenshots(*m_app.desktopMonitor(), *m_app.floatingQuoteGrid(), m_dir);
            // Fewer than five written paths counts as a failure; this is the last step, after
            // which runStep emits finished.
            if (written.size() < 5)
                fail(QStringLiteral("the desktop windows' pictures were not all written"));
        },
    };
    m_next = 0;
    // The first step runs one settle interval after monitoring stops.
    QTimer::singleShot(kSettleMs, this, &ScreenshotTour::runStep);
}

// For each master-list row, scans the whole watch list for its code and adds the first one not
// found, then returns; e.g. master A, B, C with watch list A, C adds B. When every code is listed,
// the tour fails.
void ScreenshotTour::addFirstUnlistedStock(MainWindow* main)
{
    DatasetModel* master = main->data()->masterList();
    DatasetModel* listed = main->data()->watchList();
    for (int row = 0; row < master->rowCount(); ++row) {
        const QString code = master->value(row, QStringLiteral("code")).toString();
        bool onList = false;
        for (int r = 0; r < listed->rowCount() && !onList; ++r)
            onList = listed->value(r, QStringLiteral("code")).toString() == code;
        if (!onList) {
            main->watchListCommands()->addStock(code, master->value(row, QStringLiteral("name")).toString());
            // Opening the dialog switches monitoring on; the pictures want still figures.
            main->monitoringCycle()->setEnabled(false);
            return;
        }
    }
    fail(QStringLiteral("every stock of the master list is on the watch list"));
}

// At most one runStep timer is pending at a time: each call either stops, polls and re-arms, or
// runs one step and re-arms.
void ScreenshotTour::runStep()
{
    if (m_done)
        return;
    if (m_next >= m_steps.size()) {
        m_done = true;
        // Exit code 1 when any save failed, even though every step ran.
        emit finished(m_failures == 0 ? 0 : 1);
        return;
    }
    if (m_waitUntil) {
        if (!m_waitUntil()) {
            // Counts failed polls times kSettleMs rather than measuring real time.
            m_waitedMs += kSettleMs;
            if (m_waitedMs > kJobTimeoutMs) {
                fail(QStringLiteral("a job did not end within the time-out"));
                return;
            }
            QTimer::singleShot(kSettleMs, this, &ScreenshotTour::runStep);
            return;
        }
        // Cleared only once the predicate holds, so the step after the one that set it runs next.
        m_waitUntil = nullptr;
        m_waitedMs = 0;
    }
    // m_next advances before the step runs, so a waitUntil set inside the step holds back the
    // following step; a step that calls fail() stops the chain at the next call.
    m_steps[m_next++]();
    QTimer::singleShot(kSettleMs, this, &ScreenshotTour::runStep);
}

void ScreenshotTour::waitUntil(std::function<bool()> done)
{
    // A second call replaces the pending predicate and restarts the wait count.
    m_waitUntil = std::move(done);
    m_waitedMs = 0;
}

// Writes the grab of the widget under name in the folder; a failed write is counted and reported
// but does not stop the tour. Each written path goes to standard output.
bool ScreenshotTour::save(QWidget* widget, const QString& name)
{
    const QString path = QDir(m_dir).filePath(name);
    // A shaped window shows only what its shape lets through.
    const QPixmap shot = ContentMask::grabShaped(*widget);
    if (!shot.save(path)) {
        ++m_failures;
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

void ScreenshotTour::fail(const QString& why)
{
    // Only the first failure is reported and emits finished; runStep also stops at m_done.
    if (m_done)
        return;
    m_done = true;
    std::fprintf(stderr, "screenshots: %s\n", qPrintable(why));
    emit finished(1);
}

} // namespace tolvanik
