// The bottom panel's "K线" and "成交明细" tabs against the simulated market: the selection switches
// them, the imports run off the GUI thread and fill the grids when they end.

#include "support/GuiMainWindowFixture.h"

#include "app/MainStatusBar.h"
#include "app/WatchListGrid.h"
#include "history/CandleChartData.h"
#include "history/TradeDetailImport.h"
#include "history/gui/CandleChart.h"
#include "history/gui/DailyHistoryTab.h"
#include "history/gui/TradeDetailTab.h"
#include "quotes/ServiceConfig.h"
#include "store/gui/DatasetModel.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <cstdlib>

namespace tolvanik::test {
namespace {

// Every service points at the simulated market, whose requests can be delayed so that an import
// lasts long enough to watch the window while it runs.
class HistoryTabsGuiTest : public GuiMainWindowFixture {
protected:
    void SetUp() override
    {
        GuiMainWindowFixture::SetUp();
        // TearDown removes the TOLVANIK_*_URL variables afterwards, so a later test does not see
        // this market's address.
        UseOneServiceForAll(m_market->baseUrl());
    }

    void TearDown() override
    {
        GuiMainWindowFixture::TearDown();
        for (const char* name : { "TOLVANIK_QUOTE_URL", "TOLVANIK_HISTORY_URL", "TOLVANIK_TRADES_URL" })
            ::unsetenv(name);
    }

    // Each request of the market waits this long once delayed, so an import lasts a while.
    sim::SimOptions marketOptions() const override
    {
        sim::SimOptions o;
        o.delay = std::chrono::milliseconds(60);
        return o;
    }

    QTableView* watchListView() const { return m_window->watchListGrid()->grid()->view(); }

    // Clicks the centre of column 2 in the given row; the change of selection is what switches the
    // bottom tabs to that stock.
    void clickWatchListRow(int row)
    {
        QTableView* view = watchListView();
        const QRect cell = view->visualRect(view->model()->index(row, 2));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }

    TradeDetailTab* trades() const { return m_window->tradeDetailTab(); }
    DailyHistoryTab* history() const { return m_window->dailyHistoryTab(); }

    QStringList averagesShown() const
    {
        QStringList texts;
        for (int i = 0; i < 5; ++i)
            texts << history()->averageText(i);
        return texts;
    }

    // Reads k5, k10, k15, k30 and k60 from the stock's t_k row, in the order of the five labels,
    // formatted with two decimals so they compare with the labels' text.
    QStringList averagesStored(const std::string& code)
    {
        QStringList texts;
        for (const char* k : { "k5", "k10", "k15", "k30", "k60" })
            texts << QString::number(
                queryNumber(std::string("SELECT ") + k + " FROM t_k WHERE code = '" + code + "'"), 'f', 2);
        return texts;
    }

    // Inserts a complete daily row in which only the close varies: high 11, low 9, open 10 and
    // previous close 10; close is pasted into the SQL, so it must be the text of a number.
    void storeDay(const std::string& code, const std::string& day, const std::string& close)
    {
        exec("INSERT INTO t_ls_k(code,ddate,spj,zgj,zdj,kpj,zspj,cjl,cje,zde,zdf,fsl,ce) VALUES('" + code + "','" + day
            + "'," + close + ",11,9,10,10,1000,10000,0,0,1,2)");
    }

    QStringList codesShown(const DataGrid* grid) const
    {
        QStringList codes;
        for (int r = 0; r < grid->dataset()->rowCount(); ++r)
            codes << grid->dataset()->value(r, QStringLiteral("code")).toString();
        return codes;
    }

    // Inserts one 09:30:00 trade; two calls with the same day store two identical rows, which the
    // stop test counts as 2.
    void storeTrade(const std::string& code, const std::string& day)
    {
        exec("INSERT INTO t_cj_mx(code,name,ddate,ttime,cjj,jgbd,cjl,cje,xz) VALUES('" + code + "','x','" + day
            + "','09:30:00',10.5,0.01,10,10500,'买盘')");
    }

    int tradeRows(const std::string& code)
    {
        return static_cast<int>(queryNumber("SELECT count(*) FROM t_cj_mx WHERE code = '" + code + "'"));
    }

    // Panel 2 of the status bar, where the walks and imports write their progress and their
    // outcome.
    QString note() const { return m_window->statusBarPanels()->panelText(2); }

    // Counts the turns of a 5 ms timer that came while the job was running: the window kept
    // handling events meanwhile.
    struct Heartbeat {
        QTimer timer;
        int whileRunning = 0;
        // running() is asked on every tick, and only ticks while it is true are counted; the timer
        // fires only when the event loop runs, so a count above zero shows the GUI thread stayed
        // free during the job.
        Heartbeat(std::function<bool()> running)
        {
            timer.setInterval(5);
            QObject::connect(&timer, &QTimer::timeout, [this, running] {
                if (running())
                    ++whileRunning;
            });
            timer.start();
        }
    };
};

TEST_F(HistoryTabsGuiTest, TradeWalkRunsOffTheGuiThreadAndFillsTheGridWhenItEnds)
{
    // Monitoring is on so that monitoring ticks happen during the walk.
    openWindow(50, Monitoring::On);
    m_window->showBottomPanel();
    clickWatchListRow(0);
    ASSERT_EQ(trades()->shownCode(), QStringLiteral("sh600519"));
    EXPECT_EQ(trades()->grid()->dataset()->rowCount(), 0);

    m_market->setFault(sim::Fault::Delay);
    // A day count of 5 gives six days: the progress ends in /6） and six distinct dates are stored
    // below.
    trades()->dayCountBox()->setCurrentText(QStringLiteral("5"));
    QSignalSpy finished(trades(), &TradeDetailTab::walkFinished);
    Heartbeat heartbeat([this] { return trades()->isWalkRunning(); });
    int ticksWhileRunning = 0;
    // The window is the context object, so the connection ends with the window; each tick that
    // finishes while the walk runs must leave the walk's 正在 note in place.
    QObject::connect(m_window->monitoringCycle(), &MonitoringCycle::tickFinished, m_window.get(), [&] {
        if (trades()->isWalkRunning()) {
            ++ticksWhileRunning;
            // The tick's own note does not push the walk's progress out of the status bar.
            EXPECT_TRUE(note().startsWith(QStringLiteral("正在"))) << note().toStdString();
        }
    });
    trades()->fetchButton()->click();
    EXPECT_TRUE(trades()->isWalkRunning());
    EXPECT_EQ(trades()->fetchButton()->text(), QStringLiteral("停止"));
    ASSERT_TRUE(WaitFor([&] { return note().startsWith(QStringLiteral("正在获取 ")); }));
    EXPECT_TRUE(note().endsWith(QStringLiteral("/6）"))) << note().toStdString();

    // Each request waits 60 ms under the Delay fault, so the walk gets a wide margin.
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }, 60000));
    EXPECT_GT(heartbeat.whileRunning, 0);
    EXPECT_GT(ticksWhileRunning, 0);
    EXPECT_EQ(trades()->fetchButton()->text(), QStringLiteral("获取/刷新"));
    EXPECT_TRUE(trades()->fetchButton()->isEnabled());
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(m_boxes.back().text, QStringLiteral("下载完成"));
    EXPECT_EQ(note(), QStringLiteral("下载完成"));
    // One more tick after the end must not replace 下载完成 either.
    QSignalSpy ticks(m_window->monitoringCycle(), &MonitoringCycle::tickFinished);
    ASSERT_TRUE(waitForTicks(ticks, 1));
    EXPECT_EQ(note(), QStringLiteral("下载完成"));

    // The grid shows the stock's new rows at once, with the average price in the footer.
    const QStringList codes = codesShown(trades()->grid());
    ASSERT_FALSE(codes.isEmpty());
    EXPECT_EQ(codes.count(QStringLiteral("sh600519")), codes.size());
    EXPECT_EQ(codes.size(), tradeRows("sh600519"));
    EXPECT_FALSE(trades()->grid()->footerText(QStringLiteral("cjj")).isEmpty());
    EXPECT_EQ(queryNumber("SELECT count(DISTINCT ddate) FROM t_cj_mx WHERE code = 'sh600519'"), 6);
}

TEST_F(HistoryTabsGuiTest, StopEndsTheWalkAfterTheCurrentDayAndKeepsTheStoredTrades)
{
    // Two identical old trades give the grid two rows before the walk starts.
    storeTrade("sh600519", "2001-03-05");
    storeTrade("sh600519", "2001-03-05");
    openWindow();
    clickWatchListRow(0);
    ASSERT_EQ(codesShown(trades()->grid()).size(), 2);

    m_market->setFault(sim::Fault::Delay);
    QSignalSpy finished(trades(), &TradeDetailTab::walkFinished);
    trades()->fetchButton()->click();
    ASSERT_TRUE(WaitFor([&] { return note().startsWith(QStringLiteral("正在获取 ")); }));
    // The second click asks the walk to stop; the button stays disabled until walkFinished.
    trades()->fetchButton()->click();
    EXPECT_FALSE(trades()->fetchButton()->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }, 60000));

    // The stock still has exactly its two earlier rows, and the final note is the text the message
    // box showed, not 下载完成.
    EXPECT_EQ(tradeRows("sh600519"), 2);
    EXPECT_EQ(codesShown(trades()->grid()).size(), 2);
    EXPECT_EQ(trades()->fetchButton()->text(), QStringLiteral("获取/刷新"));
    EXPECT_TRUE(trades()->fetchButton()->isEnabled());
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(m_boxes.back().text, note());
    EXPECT_NE(note(), QStringLiteral("下载完成"));
}

TEST_F(HistoryTabsGuiTest, DayCountThatIsNotAWholeNumberUpTo120ChangesNothing)
{
    storeTrade("sh600519", "2001-03-05");
    openWindow();
    clickWatchListRow(0);
    // Each text is rejected before anything starts: one message box with kTradeDayCountMessage per
    // click, hence m_boxes is cleared each round, no walk, and, checked below, no request to the
    // market and the stored trade kept.
    for (const char* text : { "abc", "0", "121", "3.5", "" }) {
        m_boxes.clear();
        trades()->dayCountBox()->setCurrentText(QString::fromUtf8(text));
        trades()->fetchButton()->click();
        EXPECT_FALSE(trades()->isWalkRunning()) << text;
        ASSERT_EQ(m_boxes.size(), 1u) << text;
        EXPECT_EQ(m_boxes[0].text, QString::fromUtf8(kTradeDayCountMessage)) << text;
        EXPECT_EQ(trades()->fetchButton()->text(), QStringLiteral("获取/刷新")) << text;
        EXPECT_TRUE(trades()->fetchButton()->isEnabled()) << text;
    }
    EXPECT_EQ(tradeRows("sh600519"), 1);
    EXPECT_EQ(m_market->requestCount(), 0u);
}

TEST_F(HistoryTabsGuiTest, KeyboardSelectionSwitchesTheGridsAndAveragesLikeAClick)
{
    storeTrade("sh600519", "2001-03-05");
    storeTrade("sz000001", "2001-03-05");
    storeTrade("sz000001", "2001-03-06");
    storeDay("sh600519", "2001-03-05", "10");
    storeDay("sz000001", "2001-03-05", "4.99");
    storeDay("sz000001", "2001-03-06", "5");
    storeDay("sz000001", "2001-03-07", "5.01");
    // Averages only for sz000001; k30 = 0 and k60 = 1 show as 0.00 and 1.00, and k20 and k25 are
    // not among the labels.
    exec("INSERT INTO t_k(code,name,k5,k10,k15,k20,k25,k30,k60) VALUES('sz000001','平安银行',5.004,5,4.995,0,0,0,1)");
    openWindow();
    clickWatchListRow(0);
    EXPECT_EQ(codesShown(trades()->grid()), QStringList { QStringLiteral("sh600519") });
    EXPECT_EQ(codesShown(history()->grid()), QStringList { QStringLiteral("sh600519") });
    // No averages computed yet for this stock.
    EXPECT_EQ(averagesShown(), QStringList(5, QStringLiteral("0.0")));

    QTableView* view = watchListView();
    view->setFocus();
    // Key_Down moves the selection to row 1, sz000001, and the tabs follow without a click.
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(trades()->shownCode(), QStringLiteral("sz000001"));
    EXPECT_EQ(codesShown(trades()->grid()), QStringList(2, QStringLiteral("sz000001")));
    EXPECT_EQ(codesShown(history()->grid()), QStringList(3, QStringLiteral("sz000001")));
    EXPECT_EQ(averagesShown(), (QStringList { "5.00", "5.00", "5.00", "0.00", "1.00" }));

    // Newest day first; a close below 5 is red, 5 and above keep the grid's colour.
    GridLayoutModel* grid = history()->grid()->layoutModel();
    // Rows run 2001-03-07 (5.01), 2001-03-06 (5) and 2001-03-05 (4.99); only the last is below 5,
    // so only row 2 has a foreground colour and the others give an invalid QVariant.
    const int close = grid->columnOf(QStringLiteral("spj"));
    EXPECT_EQ(grid->text(0, grid->columnOf(QStringLiteral("ddate"))), QStringLiteral("2001-03-07"));
    const QVariant colours[] = { grid->index(0, close).data(Qt::ForegroundRole),
        grid->index(1, close).data(Qt::ForegroundRole), grid->index(2, close).data(Qt::ForegroundRole) };
    EXPECT_FALSE(colours[0].isValid());
    EXPECT_FALSE(colours[1].isValid());
    EXPECT_EQ(colours[2].value<QColor>(), QColor(255, 0, 0));

    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(codesShown(trades()->grid()), QStringList { QStringLiteral("sh600519") });
    EXPECT_EQ(codesShown(history()->grid()), QStringList { QStringLiteral("sh600519") });
    // Back on sh600519, which has no t_k row: the labels show 0.0 with one decimal, not the 0.00
    // of a stored zero.
    EXPECT_EQ(averagesShown(), QStringList(5, QStringLiteral("0.0")));

    // "刷新" of the grids' menu re-reads the daily history with its query.
    storeDay("sh600519", "2001-03-06", "10");
    item("MenuItem1")->trigger();
    // The day added after the grid was filled appears only after the refresh, which makes two
    // rows.
    EXPECT_EQ(codesShown(history()->grid()), QStringList(2, QStringLiteral("sh600519")));
}

TEST_F(HistoryTabsGuiTest, DailyHistoryImportRunsOffTheGuiThreadFillsTheGridAndShowsTheAverages)
{
    openWindow();
    m_window->showBottomPanel();
    clickWatchListRow(0);
    ASSERT_EQ(history()->grid()->dataset()->rowCount(), 0);
    EXPECT_FALSE(history()->chart()->isShowingChart()) << "暂无数据，请点击 获取/刷新";

    m_market->setFault(sim::Fault::Delay);
    QSignalSpy finished(history(), &DailyHistoryTab::importFinished);
    Heartbeat heartbeat([this] { return history()->isImportRunning(); });
    history()->fetchButton()->click();
    // The trade tab's button turns into 停止, but the daily tab disables its button while the import
    // runs.
    EXPECT_TRUE(history()->isImportRunning());
    EXPECT_FALSE(history()->fetchButton()->isEnabled());
    EXPECT_TRUE(note().startsWith(QStringLiteral("正在获取 sh600519"))) << note().toStdString();
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }, 60000));

    EXPECT_GT(heartbeat.whileRunning, 0);
    EXPECT_TRUE(history()->fetchButton()->isEnabled());
    const QStringList codes = codesShown(history()->grid());
    // The market answers with more than 20 days, and the note reports exactly the number of rows
    // shown.
    ASSERT_GT(codes.size(), 20);
    EXPECT_EQ(codes.count(QStringLiteral("sh600519")), codes.size());
    EXPECT_EQ(note(), QStringLiteral("日线已更新：%1 天").arg(codes.size()));
    // After the import, the averages shown equal the stock's t_k row and are not zero.
    EXPECT_EQ(averagesShown(), averagesStored("sh600519"));
    EXPECT_NE(averagesShown()[0], QStringLiteral("0.00"));
    // A successful import shows no message box.
    EXPECT_TRUE(m_boxes.empty());

    // The chart beside the grid has drawn the same days, oldest on the left.
    CandleChart* chart = history()->chart();
    ASSERT_TRUE(chart->isShowingChart());
    ASSERT_EQ(static_cast<int>(chart->data().candles.size()), codes.size());
    // The crosshair at candle 0 reads the oldest day, which is the grid's last row because the
    // grid lists newest first.
    chart->showCrosshairAt(0);
    const QString oldest = history()->grid()->dataset()->value(codes.size() - 1, QStringLiteral("ddate")).toString();
    EXPECT_TRUE(chart->readoutText().startsWith(oldest + QStringLiteral("  开 ")))
        << chart->readoutText().toStdString();
    // Another stock without stored days, and back.
    clickWatchListRow(1);
    EXPECT_FALSE(chart->isShowingChart());
    clickWatchListRow(0);
    EXPECT_EQ(static_cast<int>(chart->data().candles.size()), codes.size());
}

TEST_F(HistoryTabsGuiTest, FailedDailyHistoryFetchKeepsTheStoredDaysAndSaysSo)
{
    storeDay("sh600519", "2001-03-05", "10");
    storeDay("sh600519", "2001-03-06", "11");
    openWindow();
    clickWatchListRow(0);
    // Every request fails with HTTP 500; the two stored days stay in the grid, and the note says
    // the old data is kept.
    m_market->setFault(sim::Fault::Http500);
    QSignalSpy finished(history(), &DailyHistoryTab::importFinished);
    history()->fetchButton()->click();
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }, 60000));

    EXPECT_EQ(codesShown(history()->grid()).size(), 2);
    EXPECT_TRUE(note().startsWith(QStringLiteral("日线获取失败，保留原有数据"))) << note().toStdString();
    EXPECT_TRUE(history()->fetchButton()->isEnabled());
}

} // namespace
} // namespace tolvanik::test
