// The main window: menus, panels, the index strip and the watch-list grid after real ticks,
// the master-list search and the footer sum.

#include "support/GuiMainWindowFixture.h"

#include "app/AboutBox.h"
#include "app/IndexStrip.h"
#include "app/MainStatusBar.h"
#include "app/StockSearchPanel.h"
#include "app/WatchListGrid.h"
#include "store/gui/DatasetModel.h"
#include "widgets/BandHeader.h"
#include "widgets/DataGrid.h"
#include "widgets/GridCellDelegate.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace tolvanik::test {
namespace {

// Each test calls openWindow first; the tick tests pass it an argument.
class MainWindowGuiTest : public GuiMainWindowFixture { };

// One expected menu entry: its object name, caption and whether it is visible.
struct MenuItem {
    const char* name; // designer name
    const char* text;
    bool visible;
};

// A menu's object name with its entries in display order.
struct MenuCase {
    const char* menu;
    std::vector<MenuItem> items;
};

// Held as std::string so EXPECT_EQ compares text with the char* expectations; two char* would be
// compared as pointers.
struct ShownItem {
    std::string name;
    std::string text;
    bool visible;
};

// Reads every action in menu order, hidden ones included, so a hidden entry still takes its place.
// Separators are actions too and would appear as entries with empty text.
std::vector<ShownItem> itemsOf(const QMenu* menu)
{
    std::vector<ShownItem> list;
    for (QAction* a : menu->actions())
        list.push_back({ a->objectName().toStdString(), a->text().toStdString(), a->isVisible() });
    return list;
}

TEST_F(MainWindowGuiTest, EveryMenuHoldsItsItemsInOrderWithHiddenOnesHidden)
{
    openWindow();
    const std::vector<MenuCase> cases = {
        { "MainMenu1Stocks",
            { { "N29", "增加自选股", true }, { "N30", "移除自选股", true }, { "N31", "股票维护", true } } },
        { "MainMenu1Desktop", { { "N39", "桌面监控", true } } },
        { "MainMenu1Help", { { "N17", "使用帮助", true }, { "N19", "联系我们", true }, { "N20", "关于我们", true } } },
        { "MainMenu1Exit", { { "N23", "退出", true } } },
        { "PopupMenu1",
            { { "N32", "桌面监控", true }, { "N35", "开始监控", true }, { "N34", "停止监控", true },
                { "N6", "预警修改", true }, { "N7", "移出自选", true }, { "N40", "清空所有自选股", true },
                { "N3", "显示左边栏", true }, { "N2", "隐藏左边栏", true }, { "N4", "显示下边栏", false },
                { "N5", "隐藏下边栏", false }, { "N1", "刷新", true }, { "N24", "在股票软件查看", false },
                { "N25", "预警维护", false } } },
        { "PopupMenu2",
            { { "MenuItem1", "刷新", true }, { "MenuItem4", "显示下边栏", true },
                { "MenuItem5", "隐藏下边栏", true } } },
        { "PopupMenu3",
            { { "N8", "显示主界面", true }, { "N33", "桌面监控", true }, { "N36", "开始监控", true },
                { "N37", "停止监控", true }, { "N9", "关于", true }, { "N10", "帮助", true },
                { "N11", "退出", true } } },
        { "PopupMenu4", { { "N21", "加入自选", true }, { "N41", "隐藏", true } } },
    };
    // SCOPED_TRACE names the menu in any failure. The size ASSERT stops that menu's check before
    // the index loop could run past either list.
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.menu);
        auto* menu = m_window->findChild<QMenu*>(QString::fromUtf8(c.menu));
        ASSERT_NE(menu, nullptr);
        const auto actual = itemsOf(menu);
        ASSERT_EQ(actual.size(), c.items.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_EQ(actual[i].name, c.items[i].name);
            EXPECT_EQ(actual[i].text, c.items[i].text);
            EXPECT_EQ(actual[i].visible, c.items[i].visible) << c.items[i].name;
        }
    }
    // The menu bar: "系统设置" is there but never shown.
    QStringList shown;
    QStringList hidden;
    // Each menu-bar action lands in the shown or hidden list, keeping its order within that list.
    for (QAction* a : m_window->menuBar()->actions())
        (a->isVisible() ? shown : hidden) << a->text();
    EXPECT_EQ(shown, (QStringList { "自选股", "桌面监控", "帮助", "退出" }));
    EXPECT_EQ(hidden, QStringList { "系统设置" });
}

TEST_F(MainWindowGuiTest, LeftPanelCommandsGiveTheirWidths)
{
    openWindow();
    EXPECT_EQ(m_window->leftPanelWidth(), 0) << "hidden at start";
    // Steps run in order, and each width is what that command leaves. N31 opens the panel at 145,
    // N29 and N3 at 151, and N2 and N41 close it to 0.
    const struct {
        const char* item;
        int width;
    } steps[]
        = { { "N31", 145 }, { "N2", 0 }, { "N29", 151 }, { "N41", 0 }, { "N3", 151 }, { "N31", 145 }, { "N2", 0 } };
    for (const auto& s : steps) {
        item(s.item)->trigger();
        // The width is polled for up to 2000 rather than read at once, so a width that settles
        // only after later events still passes.
        EXPECT_TRUE(WaitFor([&] { return m_window->leftPanelWidth() == s.width; }, 2000))
            << s.item << " gave " << m_window->leftPanelWidth();
        // The search panel must be visible exactly when the width is above zero.
        EXPECT_EQ(m_window->searchPanel()->isVisible(), s.width > 0) << s.item;
    }
}

TEST_F(MainWindowGuiTest, BottomPanelTogglesByDoubleClickAndMenus)
{
    openWindow();
    auto* quotes = m_window->findChild<QTabWidget*>("cxPageControl3");
    auto* bottom = m_window->findChild<QTabWidget*>("cxPageControl2");
    ASSERT_TRUE(quotes && bottom);
    EXPECT_FALSE(m_window->isBottomPanelVisible());
    EXPECT_EQ(bottom->tabText(bottom->currentIndex()), "K线");

    // Double-clicking the first tab of cxPageControl3 toggles the bottom panel, which opens at
    // height 343.
    QTest::mouseDClick(quotes->tabBar(), Qt::LeftButton, {}, quotes->tabBar()->tabRect(0).center());
    EXPECT_TRUE(m_window->isBottomPanelVisible());
    EXPECT_TRUE(WaitFor([&] { return m_window->bottomPanelHeight() == 343; }, 2000)) << m_window->bottomPanelHeight();
    // A double-click on the bottom panel's own tabs changes nothing.
    QTest::mouseDClick(bottom->tabBar(), Qt::LeftButton, {}, bottom->tabBar()->tabRect(0).center());
    EXPECT_TRUE(m_window->isBottomPanelVisible());
    QTest::mouseDClick(quotes->tabBar(), Qt::LeftButton, {}, quotes->tabBar()->tabRect(0).center());
    EXPECT_FALSE(m_window->isBottomPanelVisible());

    const struct {
        const char* item;
        bool visible;
    } steps[]
        = { { "MenuItem4", true }, { "MenuItem5", false }, { "MenuItem4", true }, { "N5", false }, { "N4", true } };
    for (const auto& s : steps) {
        item(s.item)->trigger();
        EXPECT_EQ(m_window->isBottomPanelVisible(), s.visible) << s.item;
    }
}

TEST_F(MainWindowGuiTest, LayoutCarriesTheDesignNamesTabsAndColumns)
{
    openWindow();
    auto* pages = m_window->findChild<QTabWidget*>("cxPageControl1");
    ASSERT_NE(pages, nullptr);
    // Only visible tabs are collected, so hidden pages of cxPageControl1 drop out. The bottom
    // control's tabs are compared all, visible or not.
    QStringList visibleTabs;
    for (int i = 0; i < pages->count(); ++i) {
        if (pages->isTabVisible(i))
            visibleTabs << pages->tabText(i);
    }
    EXPECT_EQ(visibleTabs, (QStringList { "实时行情", "资讯", "官方网站" }));
    auto* bottom = m_window->findChild<QTabWidget*>("cxPageControl2");
    QStringList bottomTabs;
    for (int i = 0; i < bottom->count(); ++i)
        bottomTabs << bottom->tabText(i);
    EXPECT_EQ(bottomTabs,
        (QStringList { "支撑点、反弹力", "K线", "成交明细", "实时资金流向", "卖出建议", "盘口", "买入建议", "资讯" }));

    DataGrid* grid = m_window->watchListGrid()->grid();
    // Titles and design widths run in parallel, one per column. A width of 0 marks the untitled
    // fifth column, which must be hidden.
    const QStringList expectedTitles { "选择", "代码", "名称", "抖动", "", "跌破", "涨过", "最新价", "今开", "股份",
        "成本价", "利润", "换手", "涨停价", "跌停价", "最高价", "最低价", "涨跌幅", "涨跌额", "成交额", "昨收", "换手",
        "市净率", "成交量", "总市值", "流通市值", "内盘", "外盘", "连跌数", "连涨数", "持平数", "趋势" };
    const std::vector<int> expectedWidths { 34, 67, 61, 73, 0, 52, 51, 52, 52, 55, 47, 45, 50, 58, 52, 51, 53, 51, 46,
        48, 50, 45, 58, 53, 56, 61, 50, 47, 47, 42, 77, 54 };
    QStringList titles;
    for (int c = 0; c < grid->layoutModel()->columnCount(); ++c)
        titles << grid->layoutModel()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, expectedTitles);
    for (int c = 0; c < static_cast<int>(expectedWidths.size()); ++c) {
        if (expectedWidths[static_cast<std::size_t>(c)] == 0) {
            EXPECT_TRUE(grid->view()->isColumnHidden(c)) << "提示";
        } else {
            // The design width is a minimum: a column is as wide as its title and values need.
            EXPECT_GE(grid->view()->columnWidth(c), expectedWidths[static_cast<std::size_t>(c)]) << c;
            EXPECT_GE(grid->view()->columnWidth(c), grid->neededWidth(c)) << c;
        }
    }
    // The first band must be exactly as wide as the frozen area, so its caption sits over the
    // frozen columns.
    EXPECT_EQ(m_window->watchListGrid()->bands()->captions(), (QStringList { "股票", "预警", "股价" }));
    EXPECT_GE(m_window->watchListGrid()->bands()->bandWidth(0), 235);
    EXPECT_EQ(m_window->watchListGrid()->bands()->bandWidth(0), grid->frozenWidth());
}

TEST_F(MainWindowGuiTest, StripAndGridShowTheFiguresOfTwoTicks)
{
    // Non-zero streaks are planted so the check after startUp shows that it clears them.
    exec("UPDATE t_ss_dp SET lzs=7, lds=8, cps=9");
    openWindow(50);
    // Read before the event loop turns again, so no tick can have counted yet.
    m_window->startUp();
    EXPECT_EQ(queryNumber("SELECT SUM(lzs + lds + cps) FROM t_ss_dp"), 0.0) << "start-up zeroes the index streaks";
    IndexStrip* strip = m_window->indexStrip();
    // Label names pair with captions in block order: 11, 12, 14, 13. Only four pairs are given, so
    // the loop relies on kBlocks being at most four.
    const char* names[][2]
        = { { "cxLabel11", "上证" }, { "cxLabel12", "深证" }, { "cxLabel14", "中小" }, { "cxLabel13", "创业" } };
    for (int b = 0; b < IndexStrip::kBlocks; ++b) {
        EXPECT_EQ(m_window->findChild<QLabel*>(names[b][0])->text(), QString::fromUtf8(names[b][1]));
        EXPECT_EQ(strip->valueLabel(b)->text(), "0.0");
        for (QLabel* l : { strip->risingLabel(b), strip->fallingLabel(b), strip->unchangedLabel(b) })
            EXPECT_EQ(l->text(), "0");
    }

    QSignalSpy finished(m_window->monitoringCycle(), &MonitoringCycle::tickFinished);
    // After two ticks the cycle is disabled, and the test waits for any running tick to end, so
    // the database stays still while it is compared.
    ASSERT_TRUE(waitForTicks(finished, 2));
    m_window->monitoringCycle()->setEnabled(false);
    ASSERT_TRUE(WaitFor([&] { return !m_window->monitoringCycle()->isTickRunning(); }));

    Database db = Database::open(m_dbPath);
    Statement indices = db.prepare("SELECT zs, lzs, lds, cps FROM t_ss_dp ORDER BY id");
    // Rows ordered by id are taken to be block order b.
    for (int b = 0; indices.step(); ++b) {
        SCOPED_TRACE(b);
        EXPECT_DOUBLE_EQ(strip->valueLabel(b)->text().toDouble(), indices.real(0));
        EXPECT_EQ(strip->risingLabel(b)->text().toLongLong(), indices.integer(1));
        EXPECT_EQ(strip->fallingLabel(b)->text().toLongLong(), indices.integer(2));
        EXPECT_EQ(strip->unchangedLabel(b)->text().toLongLong(), indices.integer(3));
        // The first tick rises from nothing; the second rises on, falls (resetting) or stays level.
        const auto counted = indices.integer(1) + indices.integer(2) + indices.integer(3);
        EXPECT_TRUE(counted == 1 || counted == 2) << counted;
    }

    DataGrid* grid = m_window->watchListGrid()->grid();
    GridLayoutModel* model = grid->layoutModel();
    // Columns are found by field name, so the checks survive a change in column order.
    const int zxj = model->columnOf("zxj");
    const int qs = model->columnOf("qs");
    Statement rows = db.prepare("SELECT zxj, qs FROM t_ss ORDER BY id");
    // The grid re-reads once the event loop turns after the last batch.
    ASSERT_TRUE(WaitFor([&] {
        Statement first = db.prepare("SELECT zxj FROM t_ss ORDER BY id LIMIT 1");
        // Prices are compared as two-decimal text, the form the grid shows.
        return first.step() && model->text(0, zxj) == QString::number(first.real(0), 'f', 2);
    }));
    int row = 0;
    for (; rows.step(); ++row) {
        EXPECT_EQ(model->text(row, zxj), QString::number(rows.real(0), 'f', 2));
        const QString trend = QString::fromStdString(rows.text(1));
        EXPECT_EQ(model->text(row, qs), trend);
        const QColor colour = model->data(model->index(row, qs), Qt::ForegroundRole).value<QColor>();
        // Only "↑" is red; any other trend text must be green.
        EXPECT_EQ(colour, trend == "↑" ? QColor(255, 0, 0) : QColor(0, 255, 0)) << trend.toStdString();
    }
    // Exactly four rows in t_ss must have been compared.
    EXPECT_EQ(row, 4);
    const double sum = queryNumber("SELECT SUM(lr) FROM t_ss");
    // The footer must equal SQL SUM(lr) formatted to two decimals.
    EXPECT_EQ(grid->footerText("lr"), QString::number(sum, 'f', 2));
    EXPECT_TRUE(m_window->statusBarPanels()->panelText(2).startsWith("最后刷新"));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(MainWindowGuiTest, FooterSumsTheProfitAfterRefresh)
{
    openWindow();
    // 100.25 − 40.5 + 0.004 = 59.754, shown as 59.75. Rows set to NULL add nothing.
    exec("UPDATE t_ss SET lr = CASE code WHEN 'sh600519' THEN 100.25 WHEN 'sz000001' THEN -40.5 "
         "WHEN 'sh601318' THEN 0.004 ELSE NULL END");
    item("N1")->trigger();
    EXPECT_EQ(m_window->watchListGrid()->grid()->footerText("lr"), "59.75");
    // Column 11 is titled 利润; its -40.5 must show with two decimals.
    EXPECT_EQ(m_window->watchListGrid()->grid()->layoutModel()->text(1, 11), "-40.50");
}

TEST_F(MainWindowGuiTest, CheckBoxColumnsAreTheOnlyEditableOnesAndWriteTheRow)
{
    openWindow();
    GridLayoutModel* model = m_window->watchListGrid()->grid()->layoutModel();
    // Flags are checked on row 0 for every column; only the check and check1 fields may be
    // checkable.
    for (int c = 0; c < model->columnCount(); ++c) {
        const bool checkable = model->flags(model->index(0, c)) & Qt::ItemIsUserCheckable;
        const QString field = model->columns()[static_cast<std::size_t>(c)].field;
        EXPECT_EQ(checkable, field == "check" || field == "check1") << field.toStdString();
    }
    // Each query runs straight after setData with no refresh, so a write must reach t_ss at once.
    ASSERT_TRUE(model->setData(model->index(1, model->columnOf("check")), Qt::Unchecked, Qt::CheckStateRole));
    ASSERT_TRUE(model->setData(model->index(2, model->columnOf("check1")), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(queryNumber("SELECT \"check\" FROM t_ss WHERE code='sz000001'"), 0.0);
    EXPECT_EQ(queryNumber("SELECT check1 FROM t_ss WHERE code='sh601318'"), 0.0);
    EXPECT_EQ(queryNumber("SELECT SUM(\"check\") + SUM(check1) FROM t_ss"), 6.0);
}

TEST_F(MainWindowGuiTest, StockBandStaysAtTheLeftWhileThePricesScroll)
{
    openWindow();
    DataGrid* grid = m_window->watchListGrid()->grid();
    QTableView* frozen = grid->frozenView();
    ASSERT_NE(frozen, nullptr);
    EXPECT_GE(grid->frozenWidth(), 235); // the band's own width, or what its values need
    EXPECT_EQ(grid->frozenWidth(), m_window->watchListGrid()->bands()->bandWidth(0));
    // Scrolled fully right, so a frozen band that moved with the prices would leave the viewport.
    QScrollBar* sideways = grid->view()->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0);
    sideways->setValue(sideways->maximum());
    EXPECT_TRUE(frozen->isVisible());
    // The frozen view sits at the frame's inner edge, whatever the scroll position.
    EXPECT_EQ(frozen->x(), grid->view()->frameWidth());
    for (int c = 0; c < grid->layoutModel()->columnCount(); ++c)
        EXPECT_EQ(frozen->isColumnHidden(c), c >= 4) << c; // the fifth (a hidden one) stays hidden
    // A check box under the frozen band still writes its row.
    GridLayoutModel* model = grid->layoutModel();
    // The index comes from the layout model but is given to the frozen view's model, so this
    // passes only if both views share one model.
    const QModelIndex cell = model->index(0, model->columnOf("check1"));
    ASSERT_TRUE(frozen->model()->setData(cell, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(queryNumber("SELECT check1 FROM t_ss WHERE code='sh600519'"), 0.0);
}

// The selected row is highlighted from the frozen "股票" band to the last column, and the check
// boxes sit in the middle of their cells.
TEST_F(MainWindowGuiTest, SelectionSpansTheWholeRowAndCheckBoxesAreCentred)
{
    openWindow();
    m_window->activateWindow();
    DataGrid* grid = m_window->watchListGrid()->grid();
    QTableView* view = grid->view();
    QTableView* frozen = grid->frozenView();
    ASSERT_NE(frozen, nullptr);
    // The Active highlight colour is the one compared, so the view must hold focus before the
    // grabs.
    view->setFocus();
    view->selectRow(1);
    ASSERT_TRUE(WaitFor([&] { return view->hasFocus(); }));
    const QColor highlight = view->palette().color(QPalette::Active, QPalette::Highlight);
    const GridLayoutModel* model = grid->layoutModel();
    const QImage band = frozen->viewport()->grab().toImage();
    const QImage prices = view->viewport()->grab().toImage();
    // A blank corner of a cell, away from text and boxes.
    const auto corner = [](const QTableView* table, int row, int column) {
        const QRect r = table->visualRect(table->model()->index(row, column));
        return r.topLeft() + QPoint(2, 2);
    };
    for (const char* field : { "code", "check1" }) {
        const int column = model->columnOf(field);
        EXPECT_EQ(QColor(band.pixel(corner(frozen, 1, column))), highlight) << field;
        // Row 0, not selected, must not carry the highlight in either band column.
        EXPECT_NE(QColor(band.pixel(corner(frozen, 0, column))), highlight) << field;
    }
    const int price = model->columnOf("zxj");
    view->scrollTo(model->index(1, price));
    EXPECT_EQ(QColor(prices.pixel(corner(view, 1, price))), highlight);

    for (const char* field : { "check", "check1" }) {
        QStyleOptionViewItem option;
        option.rect = frozen->visualRect(model->index(0, model->columnOf(field)));
        option.widget = frozen;
        const QRect box = GridCellDelegate::checkRect(option, frozen);
        // A 1-pixel tolerance allows for integer rounding of the centre.
        EXPECT_LE(std::abs(box.center().x() - option.rect.center().x()), 1) << field;
        // A click on the box toggles the stock's flag.
        const double before = queryNumber("SELECT check1 FROM t_ss WHERE code='sh600519'");
        if (std::string(field) == "check1") {
            QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, box.center());
            EXPECT_NE(queryNumber("SELECT check1 FROM t_ss WHERE code='sh600519'"), before);
        }
    }
}

struct SearchCase {
    const char* typed;
    const char* mustFindCode; // "" when nothing in particular
    int exactCount; // -1: not checked
};

// Each SearchCase runs against a freshly opened window.
class SearchGuiTest : public GuiMainWindowFixture, public ::testing::WithParamInterface<SearchCase> { };

TEST_P(SearchGuiTest, SearchBoxNarrowsTheMasterList)
{
    openWindow();
    const SearchCase& c = GetParam();
    m_window->showSearchPanel();
    // The list is read straight after setText, so filtering must happen at once.
    m_window->searchPanel()->searchBox()->setText(QString::fromUtf8(c.typed));
    DatasetModel* list = m_data->masterList();
    QStringList codes;
    for (int r = 0; r < list->rowCount(); ++r)
        codes << list->value(r, "code").toString();
    // An empty mustFindCode skips the membership check.
    if (*c.mustFindCode) {
        EXPECT_TRUE(codes.contains(QString::fromUtf8(c.mustFindCode))) << codes.join(",").toStdString();
    }
    if (c.exactCount >= 0) {
        EXPECT_EQ(codes.size(), c.exactCount);
    }
    EXPECT_TRUE(m_boxes.empty()) << "a quote in the text is just a character";
}

// Upper and lower case find the same code. Tabs and spaces around a code are ignored and leave
// exactly one row. A text with an apostrophe must find nothing and raise no box.
INSTANTIATE_TEST_SUITE_P(Cases, SearchGuiTest,
    ::testing::Values(SearchCase { "PAYX", "sz000001", -1 }, SearchCase { "payx", "sz000001", -1 },
        SearchCase { "平安", "sz000001", -1 }, SearchCase { " 600519\t", "sh600519", 1 },
        SearchCase { "银行", "sh601398", -1 }, SearchCase { "O'Neil", "", 0 }, SearchCase { "zzzzqqqq", "", 0 }));

TEST_F(MainWindowGuiTest, BlankSearchListsEveryStockAgain)
{
    openWindow();
    const int all = static_cast<int>(queryNumber("SELECT COUNT(*) FROM t_gp"));
    QLineEdit* box = m_window->searchPanel()->searchBox();
    box->setText("PAYX");
    EXPECT_LT(m_data->masterList()->rowCount(), all);
    // Text that is only blanks counts as no search.
    box->setText("   ");
    // The list is handed to the view a page at a time; all of it is there once every page is read.
    DatasetModel* list = m_data->masterList();
    // Only the first page is present until more is fetched.
    EXPECT_EQ(list->rowCount(), std::min(all, StockSearchPanel::kPageSize));
    // Fetching every remaining page must bring back every row of t_gp.
    while (list->canFetchMore({}))
        list->fetchMore({});
    EXPECT_EQ(list->rowCount(), all);
}

TEST_F(MainWindowGuiTest, AboutBoxAndSupportContact)
{
    openWindow();
    // N9 is the 关于 item in PopupMenu3.
    item("N9")->trigger();
    AboutBox* about = m_window->aboutBox();
    ASSERT_TRUE(WaitFor([&] { return about->isVisible(); }, 2000));
    EXPECT_EQ(about->windowTitle(), "关于我们");
    EXPECT_TRUE(about->isModal());
    // Button1 is the close button's designer name.
    auto* close = about->findChild<QPushButton*>("Button1");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "关闭");
    close->click();
    EXPECT_FALSE(about->isVisible());

    // N19 is 联系我们. It must raise exactly one information box and leave one entry in m_opened, and
    // that entry must be valid.
    item("N19")->trigger();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].kind, MessageBox::Kind::Information);
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_TRUE(m_opened[0].isValid());
}

} // namespace
} // namespace tolvanik::test
