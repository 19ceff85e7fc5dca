/*
 * Drives the desktop monitor, a frameless, always-on-top tool window with no parent, through its
 * menu actions, mouse handling and timed shake, using the fixture's main window, stock rows and
 * ticks. Message boxes can be routed to a hook that records their text instead of showing them;
 * TearDown clears the hook after every test. A parameterized suite replays sequences of open,
 * double-click, mode and icon-only operations, checking after each one the size, the right edge at
 * the top right and the menu marks. Colour tests read each cell's ForegroundRole, and the shake
 * tests record every position the window passes through.
 */
#include "desktop/gui/DesktopMonitor.h"
#include "support/GuiDesktopFixture.h"
#include "widgets/DataGrid.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace tolvanik;
using namespace tolvanik::test;

namespace {

// Foreground colours the grids are expected to use.
const QColor kBlue(0x00, 0x00, 0xFF);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kBlack(0x00, 0x00, 0x00);
const QColor kLime(0x00, 0xFF, 0x00);

// QRect::topRight reports x as left + width - 1, so a window flush with the right edge has its top
// right at this width minus one.
int workAreaWidth() { return QGuiApplication::primaryScreen()->availableGeometry().width(); }

// Walks columns in their on-screen order and keeps the titles of those not hidden, so moved or
// hidden columns show as they appear.
QStringList visibleTitles(const DataGrid& grid)
{
    QStringList titles;
    const auto* header = grid.view()->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            titles << grid.layoutModel()->headerData(logical, Qt::Horizontal).toString();
    }
    return titles;
}

QColor foreground(const DataGrid& grid, int row, const QString& field)
{
    const auto* model = grid.layoutModel();
    // Reads the foreground colour of the cell at row in the column whose field name is given.
    return model->data(model->index(row, model->columnOf(field)), Qt::ForegroundRole).value<QColor>();
}

class DesktopMonitorTest : public GuiDesktopFixture {
protected:
    // Clears the hook after every test, since the recording lambda captures this fixture.
    void TearDown() override { MessageBox::clearHook(); }

    // Records every message box instead of showing it.
    void recordMessages()
    {
        // Returning Ok lets code that waits on the box carry on as if the user had clicked it.
        MessageBox::setHook([this](const MessageBox::Shown& shown) {
            m_messages << shown.text;
            return QMessageBox::Ok;
        });
    }

    bool open()
    {
        // The spy is attached before the call, so it sees an emission made during openFromMenu;
        // true means exactly one.
        QSignalSpy opened(m_monitor.get(), &DesktopMonitor::opened);
        m_monitor->openFromMenu();
        return opened.count() == 1;
    }

    QStringList m_messages;
};

TEST_F(DesktopMonitorTest, IsAnUnownedSeeThroughToolWindowCreatedHidden)
{
    EXPECT_EQ(m_monitor->objectName(), "Fhind2");
    EXPECT_EQ(m_monitor->parentWidget(), nullptr);
    const Qt::WindowFlags flags = m_monitor->windowFlags();
    // WindowType_Mask keeps only the window-type bits, leaving out hint flags such as frameless
    // and stays-on-top.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(m_monitor->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(m_monitor->isVisible());
    EXPECT_GE(m_monitor->width(), 233);
    EXPECT_GE(m_monitor->height(), 233);
    EXPECT_EQ(m_monitor->icon()->toolTip(), "双击隐藏/显示(更多功能点右键)");
    EXPECT_EQ(m_monitor->stocksPanel()->toolTip(), "双击隐藏/显示(更多功能点图标右键)");
}

TEST_F(DesktopMonitorTest, MenuItemsInOrderWithTheirMarks)
{
    QStringList items;
    for (const QAction* a : m_monitor->menu()->actions())
        items << a->objectName() + ' ' + a->text() + (a->isChecked() ? " ✓" : "");
    // Each item as object name, text and a tick when checked; at start only the compact-mode and
    // notice items are checked.
    EXPECT_EQ(items,
        QStringList({ "N3 精减模式 ✓", "N7 抖动提醒", "AlertNoticeItem 通知提醒 ✓", "AlertSoundItem 声音提醒",
            "N5 只显示图标", "N6 显示行情", "N1 关闭桌面", "N2 退出软件" }));
}

TEST_F(DesktopMonitorTest, OpenWithoutMonitoredStockOnlySaysSo)
{
    recordMessages();
    const QPoint startPos = m_monitor->pos();
    // Once with no stocks and once with a row whose last field is false, left unmonitored: opening
    // is refused both times and the windows and position stay as they were.
    for (bool withUnmonitoredRow : { false, true }) {
        if (withUnmonitoredRow)
            addStock({ "sh600000", 10.0, 0.5, 0.0, "", false });
        EXPECT_FALSE(open());
        EXPECT_TRUE(m_mainWindow.isVisible());
        EXPECT_FALSE(m_monitor->isVisible());
        EXPECT_TRUE(m_monitor->isUnusedSinceStart());
        EXPECT_EQ(m_monitor->pos(), startPos);
    }
    // The refusal message is recorded once for each attempt.
    EXPECT_EQ(m_messages, QStringList({ "至少需要选择一只监控股票", "至少需要选择一只监控股票" }));
}

TEST_F(DesktopMonitorTest, OpenHidesMainWindowAndPlacesMonitorTopRight)
{
    recordMessages();
    addStock({ "sz000001", 10.0, 0.5, 0.0 });
    // The trailing false leaves this row unmonitored, so only the first row may show after a tick.
    addStock({ "sh600000", 8.0, -0.5, 0.0, "", false });

    EXPECT_TRUE(open());

    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_FALSE(m_mainWindow.isVisible());
    EXPECT_TRUE(m_monitor->isVisible());
    EXPECT_FALSE(m_monitor->isUnusedSinceStart());
    // Width 240 (or what the values need) at the top right; the height is left as it was.
    EXPECT_EQ(m_monitor->geometry().topRight(), QPoint(workAreaWidth() - 1, 0));
    EXPECT_GE(m_monitor->width(), 240);
    EXPECT_GE(m_monitor->height(), 233);
    // Before the first tick only the indices are shown.
    EXPECT_EQ(m_monitor->stocksGrid()->layoutModel()->rowCount(), 0);
    EXPECT_EQ(m_monitor->indicesGrid()->layoutModel()->rowCount(), 4);

    afterTick();
    ASSERT_EQ(m_monitor->stocksGrid()->layoutModel()->rowCount(), 1);
    // Column 1 holds the name of the one monitored stock.
    EXPECT_EQ(m_monitor->stocksGrid()->layoutModel()->text(0, 1), "平安银行");
}

// ---- sizes ----------------------------------------------------------------------------------

enum class Op { Open, DoubleClick, CompactMode, IconOnly };

// Expected state after one operation: size, whether the grids show, and whether compact mode is
// checked.
struct Step {
    Op op;
    QSize size;
    bool gridsShown;
    bool compact;
};

struct SizeCase {
    const char* name;
    std::vector<Step> steps;
};

class MonitorSizes : public DesktopMonitorTest, public ::testing::WithParamInterface<SizeCase> { };

TEST_P(MonitorSizes, EveryOperationEndsAtTheTopRight)
{
    addStock({ "sz000001", 10.0, 0.5, 0.0 });
    int n = 0;
    for (const Step& step : GetParam().steps) {
        switch (step.op) {
        case Op::Open:
            ASSERT_TRUE(open());
            break;
        case Op::DoubleClick:
            m_monitor->toggleExpanded();
            break;
        case Op::CompactMode:
            m_monitor->toggleCompactMode();
            break;
        case Op::IconOnly:
            m_monitor->toggleIconOnly();
            break;
        }
        // Traced after the operation, so each failure names the step it followed.
        SCOPED_TRACE(testing::Message() << "step " << n++);
        // The sizes are minimums that grow to the content; the right edge stays at the top right.
        const QRect at = m_monitor->geometry();
        EXPECT_EQ(at.topRight(), QPoint(workAreaWidth() - 1, 0));
        // With the grids shown, the size is a minimum that grows to fit the content; with only the
        // icon, the size is exact, such as 35 by 35 or a 240 by 35 strip.
        if (step.gridsShown) {
            EXPECT_GE(at.width(), step.size.width());
            EXPECT_GE(at.width(), m_monitor->stocksGrid()->contentWidth());
            EXPECT_GE(at.height(), step.size.height());
        } else {
            EXPECT_EQ(at.size(), step.size);
        }
        // "只显示图标" carries its mark exactly while only the icon shows.
        EXPECT_EQ(m_monitor->iconOnlyAction()->isChecked(), !step.gridsShown);
        EXPECT_EQ(!m_monitor->stocksPanel()->isHidden(), step.gridsShown);
        EXPECT_EQ(!m_monitor->indicesPanel()->isHidden(), step.gridsShown);
        EXPECT_EQ(m_monitor->compactModeAction()->isChecked(), step.compact);
    }
}

// Each case is a sequence from one fresh fixture; the lambda names each instance after its case,
// so failures read by name. After an open the height is 233, and after a double-click expands it
// is 260.
INSTANTIATE_TEST_SUITE_P(Desktop, MonitorSizes,
    ::testing::Values(SizeCase { "DoubleClickCollapsesThenExpands",
                          { { Op::Open, { 240, 233 }, true, true }, { Op::DoubleClick, { 35, 35 }, false, true },
                              { Op::DoubleClick, { 240, 260 }, true, true } } },
        // Expanding always returns to 240 wide, even in full mode, which stays on.
        SizeCase { "FullModeCollapsesAndExpandsTo240",
            { { Op::Open, { 240, 233 }, true, true }, { Op::CompactMode, { 580, 233 }, true, false },
                { Op::DoubleClick, { 35, 35 }, false, false }, { Op::DoubleClick, { 240, 260 }, true, false } } },
        // The mode never changes the height.
        SizeCase { "CompactModeKeepsHeight",
            { { Op::Open, { 240, 233 }, true, true }, { Op::DoubleClick, { 35, 35 }, false, true },
                { Op::DoubleClick, { 240, 260 }, true, true }, { Op::CompactMode, { 580, 260 }, true, false },
                { Op::CompactMode, { 240, 260 }, true, true }, { Op::DoubleClick, { 35, 35 }, false, true },
                { Op::CompactMode, { 580, 35 }, false, false } } },
        // Opening a collapsed monitor gives a 240-wide strip with only the icon.
        SizeCase { "OpenWhileCollapsedGivesIconStrip",
            { { Op::Open, { 240, 233 }, true, true }, { Op::DoubleClick, { 35, 35 }, false, true },
                { Op::Open, { 240, 35 }, false, true }, { Op::DoubleClick, { 35, 35 }, false, true },
                { Op::DoubleClick, { 240, 260 }, true, true } } },
        // "只显示图标" follows the monitor: after a double-click expands it, choosing it collapses again.
        SizeCase { "IconOnlyFollowsTheMonitor",
            { { Op::Open, { 240, 233 }, true, true }, { Op::IconOnly, { 35, 35 }, false, true },
                { Op::DoubleClick, { 240, 260 }, true, true }, { Op::IconOnly, { 35, 35 }, false, true },
                { Op::IconOnly, { 240, 260 }, true, true } } }),
    [](const auto& info) { return std::string(info.param.name); });

// Full mode shows six more columns, and each column must be at least its design width and at least
// what its content needs.
TEST_F(DesktopMonitorTest, FullModeShowsSixMoreColumnsAcrossReloads)
{
    const QStringList compact { "  ", "名称", "最新价", "涨跌幅" };
    const QStringList full = compact + QStringList { "最高价", "最低价", "涨跌额", "开盘价", "涨停价", "跌停价" };
    const DataGrid& grid = *m_monitor->stocksGrid();
    EXPECT_EQ(visibleTitles(grid), compact);

    m_monitor->toggleCompactMode();
    EXPECT_EQ(visibleTitles(grid), full);
    const std::pair<const char*, int> designWidths[] = { { "tb", 23 }, { "name", 79 }, { "zxj", 57 }, { "zdf", 63 },
        { "zgj", 57 }, { "zdj", 60 }, { "zde", 58 }, { "kpj", 61 }, { "ztj", 56 }, { "dtj", 62 } };
    for (const auto& [field, width] : designWidths) {
        const int column = grid.layoutModel()->columnOf(field);
        EXPECT_GE(grid.view()->columnWidth(column), width) << field;
        EXPECT_GE(grid.view()->columnWidth(column), grid.neededWidth(column)) << field;
    }

    // The first tick opens the dataset and rows come and go: the column set stays.
    addStock({ "sz000001", 10.0, 0.5, 0.0 });
    afterTick();
    addStock({ "sh600000", 10.0, 0.5, 0.0 });
    afterTick();
    EXPECT_EQ(visibleTitles(grid), full);

    m_monitor->toggleCompactMode();
    EXPECT_EQ(visibleTitles(grid), compact);
}

// ---- colours --------------------------------------------------------------------------------

TEST_F(DesktopMonitorTest, RowColourFollowsChangeSign)
{
    // Change values -0.01, 0, 0.01 and none give blue, black, red and black.
    addStock({ "sz000001", 10.0, -0.01, 0.0 });
    addStock({ "sz000002", 10.0, 0.00, 0.0 });
    addStock({ "sh600000", 10.0, 0.01, 0.0 });
    addStock({ "sh600004", 10.0, std::nullopt, 0.0 });
    // The four index rows get the same pattern of changes, with the ELSE branch leaving the fourth
    // empty.
    db().exec("UPDATE t_ss_dp SET zdf = CASE code WHEN 'sh000001' THEN -0.01 WHEN 'sz399001' THEN 0 "
              "WHEN 'sz399005' THEN 0.01 ELSE NULL END");
    afterTick();
    m_monitor->toggleCompactMode(); // every column of the row takes the colour, the full-mode ones too

    const std::vector<QColor> expected { kBlue, kBlack, kRed, kBlack };
    const DataGrid& grid = *m_monitor->stocksGrid();
    for (int row = 0; row < 4; ++row) {
        for (const char* f : { "name", "zxj", "zdf", "zgj", "dtj" })
            EXPECT_EQ(foreground(grid, row, f), expected[row]) << row << ' ' << f;
    }
    const DataGrid& indices = *m_monitor->indicesGrid();
    for (int row = 0; row < 4; ++row) {
        for (const char* f : { "name", "zs", "zde", "zdf" })
            EXPECT_EQ(foreground(indices, row, f), expected[row]) << row << ' ' << f;
    }
}

TEST_F(DesktopMonitorTest, MarkerColourComparesLatestPriceWithRiseAlertOnly)
{
    struct Case {
        DesktopStock stock;
        QColor marker;
    };
    // The marker compares the latest price with the rise alert: 10.50 above 10.00 is red, 9.80
    // below it is lime, and with no rise alert it is red; at equal prices it takes the row colour,
    // blue here because the change is negative.
    const Case cases[] = {
        { { "sz000001", 10.50, -1.0, 10.00, "●" }, kRed }, { { "sz000002", 9.80, 1.0, 10.00, "●" }, kLime },
        { { "sh600000", 9.50, -1.0, 0.0, "●" }, kRed }, // no rise alert: a fall marker is red too
        { { "sh600004", 10.00, -1.0, 10.00, "●" }, kBlue }, // equal: the row's colour
    };
    for (const Case& c : cases)
        addStock(c.stock);
    afterTick();
    const DataGrid& grid = *m_monitor->stocksGrid();
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(grid.layoutModel()->text(row, grid.layoutModel()->columnOf("tb")), "●");
        EXPECT_EQ(foreground(grid, row, "tb"), cases[row].marker) << cases[row].stock.code;
        // The name column follows only the sign of the change, whatever the marker shows.
        EXPECT_EQ(foreground(grid, row, "name"), cases[row].stock.zdf < 0 ? kBlue : kRed);
    }
}

// ---- menu and mouse -------------------------------------------------------------------------

TEST_F(DesktopMonitorTest, CloseFromMenuShowsMainWindowAndMarksMonitorUsed)
{
    // Puts the windows in the state an open monitor would have before closing it from the menu.
    m_mainWindow.hide();
    m_monitor->show();

    m_monitor->closeDesktop();

    EXPECT_TRUE(m_mainWindow.isVisible());
    EXPECT_FALSE(m_monitor->isVisible());
    EXPECT_FALSE(m_monitor->isUnusedSinceStart());
}

TEST_F(DesktopMonitorTest, ExitAndShakeItemsSignal)
{
    QSignalSpy exit(m_monitor.get(), &DesktopMonitor::exitRequested);
    QSignalSpy shake(m_monitor.get(), &DesktopMonitor::shakeAllowedChanged);
    m_monitor->exitProgram();
    m_monitor->closeDesktop(); // used once: from now on the shake item decides
    m_monitor->toggleShakeReminder();
    m_monitor->toggleShakeReminder();
    EXPECT_EQ(exit.count(), 1);
    ASSERT_EQ(shake.count(), 2);
    // The first toggle turns the shake reminder on and the second off, each emitted with the new
    // value.
    EXPECT_TRUE(shake.at(0).at(0).toBool());
    EXPECT_FALSE(shake.at(1).at(0).toBool());
    EXPECT_FALSE(m_monitor->shakeEnabled());
}

TEST_F(DesktopMonitorTest, MouseOnTheIconAndTheStrip)
{
    addStock({ "sz000001", 10.0, 0.5, 0.0 });
    ASSERT_TRUE(open());
    QSignalSpy moves(m_monitor.get(), &DesktopMonitor::moveRequested);
    QLabel* icon = m_monitor->icon();

    // Any button on the strip moves the window.
    QTest::mousePress(m_monitor->iconStrip(), Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(m_monitor->iconStrip(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(moves.count(), 1);

    // A left click on the icon only moves once the pointer moves, so a double-click arrives.
    QTest::mouseDClick(icon, Qt::LeftButton);
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(m_monitor->size(), QSize(35, 35));
    // A press followed by a 20-pixel move is what asks for the second move.
    QTest::mousePress(icon, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(icon, QPoint(30, 10));
    EXPECT_EQ(moves.count(), 2);

    QTest::mouseRelease(icon, Qt::LeftButton, {}, QPoint(30, 10));

    // The right button opens the menu instead.
    QTest::mousePress(icon, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(m_monitor->menu()->isVisible());
    EXPECT_EQ(moves.count(), 2);
    m_monitor->menu()->hide();
}

// ---- shake ----------------------------------------------------------------------------------

// Records where a window was after every move.
class MoveRecorder final : public QObject {
public:
    explicit MoveRecorder(QWidget& w)
        : m_window(w)
    {
        w.installEventFilter(this);
    }
    std::vector<QPoint> positions;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Move && (positions.empty() || positions.back() != m_window.pos()))
            positions.push_back(m_window.pos());
        // Returning false lets the move event reach the window as usual.
        return false;
    }

private:
    QWidget& m_window;
};

TEST_F(DesktopMonitorTest, TwoShakesPlayOneAfterTheOtherAndEndWhereTheyStarted)
{
    addStock({ "sz000001", 10.0, 0.5, 0.0 });
    ASSERT_TRUE(open());
    const QPoint start = m_monitor->pos();
    MoveRecorder recorder(*m_monitor);
    QSignalSpy finished(m_monitor.get(), &DesktopMonitor::shakeFinished);
    std::vector<QPoint> atFinish;
    // Records the position each time a shake finishes; both must be the starting point.
    QObject::connect(m_monitor.get(), &DesktopMonitor::shakeFinished, [&] { atFinish.push_back(m_monitor->pos()); });

    m_monitor->requestShake();
    // A second request during a shake waits its turn rather than starting alongside.
    m_monitor->requestShake();
    EXPECT_TRUE(m_monitor->isShaking()); // the call returned while the shake goes on

    // qWaitFor keeps the event loop running, so the timer-driven shakes can play out within ten
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, 10000));
    EXPECT_EQ(atFinish, (std::vector<QPoint> { start, start }));
    EXPECT_EQ(m_monitor->pos(), start);
    // Up, left, down, right by 2, five rounds each; never two shakes at once, which would
    // reach 4 pixels away.
    EXPECT_EQ(recorder.positions.size(), 40u);
    const std::set<std::pair<int, int>> corners { { 0, 0 }, { 0, -2 }, { -2, -2 }, { -2, 0 } };
    std::set<std::pair<int, int>> seen;
    for (const QPoint& p : recorder.positions)
        seen.insert({ p.x() - start.x(), p.y() - start.y() });
    EXPECT_EQ(seen, corners);
    // The first move goes up by 2.
    EXPECT_EQ(recorder.positions.front(), start + QPoint(0, -2));
}

TEST_F(DesktopMonitorTest, ShakeMovesAHiddenMonitorAndReturnsIt)
{
    m_monitor->move(300, 40);
    QSignalSpy finished(m_monitor.get(), &DesktopMonitor::shakeFinished);
    m_monitor->requestShake();
    // The first step happens at once: y goes from 40 to 38 before the call returns.
    EXPECT_EQ(m_monitor->pos(), QPoint(300, 38));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(m_monitor->pos(), QPoint(300, 40));
    // Shaking does not show a hidden monitor.
    EXPECT_FALSE(m_monitor->isVisible());
}

TEST_F(DesktopMonitorTest, NoShakeUntilTheMonitorWasOpenedOrClosedOnce)
{
    addStock({ "sz000001", 10.0, 0.5, 0.0 });
    // Turning the reminder on is not enough while the monitor has never been opened or closed.
    m_monitor->toggleShakeReminder();
    EXPECT_FALSE(m_monitor->shakeAllowed());

    // Closing from its own menu counts as much as opening.
    m_monitor->closeDesktop();
    EXPECT_TRUE(m_monitor->shakeAllowed());

    ASSERT_TRUE(open());
    EXPECT_TRUE(m_monitor->shakeAllowed());
    // Turning the reminder off again takes the permission away even after use.
    m_monitor->toggleShakeReminder();
    EXPECT_FALSE(m_monitor->shakeAllowed());
}

} // namespace
