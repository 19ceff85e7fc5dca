/*
 * Builds the watch-list widget: a DataGrid bound to the given dataset with 32 columns, a footer
 * that sums the profit, a trend colour, a selection palette that depends on focus and an optional
 * context menu, with a BandHeader above that groups the columns into three bands. The order of the
 * column vector must match the WatchListGrid::Column enum, because the code addresses columns by
 * those enum values. The band header and the grid freeze the same five leading columns, so the
 * band titles stay over their columns while the rest scrolls.
 */
#include "app/WatchListGrid.h"

#include "store/gui/DatasetModel.h"
#include "widgets/BandHeader.h"
#include "widgets/DataGrid.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

namespace tolvanik {

namespace {

// Each position in this vector is a Column enum value: index 11 holds "lr", the profit, which is
// why Profit selects it for the footer sum.
std::vector<GridColumn> watchListColumns()
{
    const char* money = "#0.00";
    const auto col = [](const char* field, const char* title, int width, const char* format = "") {
        return Column(field, title, width, format);
    };
    std::vector<GridColumn> c { // 股票 (235 pixels: "抖动" takes what the other three leave)
        col("check", "选择", 34), col("code", "代码", 67), col("name", "名称", 61), col("check1", "抖动", 73),
        Hidden(Column("提示", "", 64)),
        // 预警
        col("dp", "跌破", 52, money), col("jg", "涨过", 51, money),
        // 股价
        col("zxj", "最新价", 52, money), col("kpj", "今开", 52), col("cygf", "股份", 55),
        col("cbj", "成本价", 47, money), col("lr", "利润", 45, money), col("hsl", "换手", 50, money),
        col("ztj", "涨停价", 58), col("dtj", "跌停价", 52, money), col("zgj", "最高价", 51, money),
        col("zdj", "最低价", 53, money), col("zdf", "涨跌幅", 51, money), col("zde", "涨跌额", 46),
        col("cje", "成交额", 48), col("zspj", "昨收", 50), col("hs", "换手", 45), col("syl", "市净率", 58),
        col("cjl", "成交量", 53), col("zsz", "总市值", 56), col("ltsz", "流通市值", 61), col("np", "内盘", 50),
        col("wp", "外盘", 47), col("lds", "连跌数", 47), col("lzs", "连涨数", 42), col("cps", "持平数", 77),
        col("qs", "趋势", 54)
    };
    // This check runs in debug builds only. A column added here without a matching enum entry
    // would shift every later index.
    Q_ASSERT(c.size() == WatchListGrid::ColumnCount);
    c[WatchListGrid::Profit].footerSum = true;
    return c;
}

} // namespace

WatchListGrid::WatchListGrid(DatasetModel* watchList, QMenu* contextMenu, QWidget* parent)
    : QWidget(parent)
    , m_grid(new DataGrid(this))
{
    setObjectName(QStringLiteral("cxGrid2"));
    QTableView* view = m_grid->view();
    view->setObjectName(QStringLiteral("cxGridDBBandedTableView1"));
    m_grid->setDataset(watchList, watchListColumns());
    m_grid->setFooterVisible(true);
    // Any trend text other than "↑", including an empty cell, gives green; only "↑" gives pure
    // red.
    m_grid->layoutModel()->setCellColor(Trend, [](const GridLayoutModel& grid, int row) {
        return grid.value(row, Trend).toString() == QStringLiteral("↑") ? QColor(255, 0, 0) : QColor(0, 255, 0);
    });

    // The selection shows only while the grid has the focus, in the tooltip colours with black text.
    QPalette pal = view->palette();
    const QColor tip = QToolTip::palette().color(QPalette::ToolTipBase);
    pal.setColor(QPalette::Active, QPalette::Highlight, tip);
    pal.setColor(QPalette::Active, QPalette::HighlightedText, Qt::black);
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Inactive, QPalette::Base));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Inactive, QPalette::Text));
    view->setPalette(pal);

    // Without a menu, the view keeps its default context-menu policy.
    if (contextMenu) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // On a scroll area the request reports its point in viewport coordinates, so the point is
        // mapped from the viewport and not from the view.
        connect(view, &QWidget::customContextMenuRequested, this,
            [view, contextMenu](const QPoint& at) { contextMenu->popup(view->viewport()->mapToGlobal(at)); });
    }

    // Each band is given as its first column and a count: 0+5, 5+2 and 7+25 together cover all 32
    // columns.
    m_bands = new BandHeader(view,
        { { QStringLiteral("股票"), 0, 5 }, { QStringLiteral("预警"), 5, 2 }, { QStringLiteral("股价"), 7, 25 } },
        this);
    m_bands->setObjectName(QStringLiteral("cxGrid2Bands"));
    // The "股票" band stays at the left edge while the prices scroll sideways.
    m_grid->setFrozenColumns(5);
    m_bands->setFrozenColumns(5);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bands);
    layout->addWidget(m_grid, 1);
}

} // namespace tolvanik
