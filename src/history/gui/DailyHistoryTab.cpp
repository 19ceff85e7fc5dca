/*
 * The daily-history tab shows one stock's stored days in a banded grid, five moving averages in a
 * strip, and a candle chart beside the grid. showStock re-queries the grid's model and reads the
 * averages and the chart days from m_db. The fetch button runs the import on a BackgroundJob, and
 * that work opens its own Database from m_databasePath. A shared cancel flag lets the destructor
 * stop the work. onImportDone runs on the GUI thread; it shows the imported stock again and
 * reports through statusNote and importFinished.
 */
#include "history/gui/DailyHistoryTab.h"

#include "history/DailyHistory.h"
#include "history/HistorySource.h"
#include "history/MovingAverages.h"
#include "history/gui/BackgroundJob.h"
#include "history/gui/CandleChart.h"
#include "history/gui/CaptionedValue.h"
#include "quotes/Fetch.h"
#include "store/Database.h"
#include "store/gui/DatasetModel.h"
#include "widgets/BandHeader.h"
#include "widgets/DataGrid.h"
#include "widgets/MessageBox.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace tolvanik {

namespace {

// BandHeader groups the columns by position, so reordering or adding columns here must be matched
// in the bands set up in the constructor.
std::vector<GridColumn> dailyHistoryColumns()
{
    return { // 股票
        Column("code", "代码", 67), Column("name", "名称", 61),
        // K线
        Column("ddate", "日期", 80), Column("ce", "差额(H-L)", 68), Column("spj", "收盘", 56),
        Column("zgj", "最高", 56), Column("zdj", "最低", 56), Column("kpj", "开盘", 56), Column("zspj", "昨收盘", 60),
        Column("cjl", "成交量", 90), Column("cje", "成交额", 110), Column("zde", "涨跌额", 56),
        Column("zdf", "涨跌幅", 60), Column("fsl", "换手率", 60)
    };
}

// The import is dated by the local clock's date, taken on the GUI thread before the work starts.
CivilDate LocalToday()
{
    const QDate d = QDate::currentDate();
    return CivilDate { d.year(), d.month(), d.day() };
}

QString FormatAverage(double value) { return QString::number(value, 'f', 2); }

} // namespace

DailyHistoryTab::DailyHistoryTab(
    DatasetModel* dailyHistory, Database* db, QString databasePath, QMenu* contextMenu, QWidget* parent)
    : QWidget(parent)
    , m_dailyHistory(dailyHistory)
    , m_db(db)
    , m_databasePath(std::move(databasePath))
    , m_grid(new DataGrid)
    , m_chart(new CandleChart)
    , m_fetch(new QPushButton(QStringLiteral("获取/刷新")))
    , m_job(new BackgroundJob(this))
    , m_cancel(std::make_shared<std::atomic<bool>>(false))
{
    setObjectName(QStringLiteral("cxTabSheetDailyHistory"));
    m_job->setObjectName(QStringLiteral("daily-history"));

    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("Panel3"));
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(6, 2, 2, 2);
    stripLayout->setSpacing(4);
    // The loop reads one pair for each of the m_averages labels; the order must match k5 to k60 in
    // showAverages.
    const char* captions[][2] = { { "5K线：", "Panel3K5" }, { "10K线：", "Panel3K10" }, { "15K线：", "Panel3K15" },
        { "30K线：", "Panel3K30" }, { "60K线：", "Panel3K60" } };
    for (std::size_t i = 0; i < m_averages.size(); ++i) {
        m_averages[i]
            = AddCaptionedValue(stripLayout, QString::fromUtf8(captions[i][0]), QString::fromUtf8(captions[i][1]))
                  .value;
        stripLayout->addSpacing(8);
    }
    stripLayout->addStretch(1);
    m_fetch->setObjectName(QStringLiteral("SpeedButton1"));
    m_fetch->setFlat(true);
    m_fetch->setMinimumWidth(80);
    stripLayout->addWidget(m_fetch);
    connect(m_fetch, &QPushButton::clicked, this, &DailyHistoryTab::onFetchClicked);

    m_grid->setObjectName(QStringLiteral("cxGrid3"));
    QTableView* view = m_grid->view();
    view->setObjectName(QStringLiteral("cxGridDBBandedTableView2"));
    m_grid->setDataset(m_dailyHistory, dailyHistoryColumns());
    // The footer row is there, with no summaries in it.
    m_grid->setFooterVisible(true);
    // A close below 5 is drawn in red; 5 itself, and a close that is not a number, keep the default.
    const int close = m_grid->layoutModel()->columnOf(QStringLiteral("spj"));
    // The lambda keeps the column index found now, so the colour follows the "spj" column only as
    // laid out here; e.g. 4.99 is red and 5 is not.
    m_grid->layoutModel()->setCellColor(close, [close](const GridLayoutModel& grid, int row) {
        const QVariant value = grid.value(row, close);
        bool number = false;
        const double price = value.toDouble(&number);
        return !value.isNull() && number && price < 5 ? QColor(255, 0, 0) : QColor();
    });
    if (contextMenu) {
        // For a scroll area the requested position is in viewport coordinates, so it is mapped
        // from the viewport to place the menu at the click.
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
            [view, contextMenu](const QPoint& at) { contextMenu->popup(view->viewport()->mapToGlobal(at)); });
    }
    m_bands = new BandHeader(view, { { QStringLiteral("股票"), 0, 2 }, { QStringLiteral("K线"), 2, 12 } }, this);
    m_bands->setObjectName(QStringLiteral("cxGrid3Bands"));

    auto* gridPane = new QWidget;
    auto* gridLayout = new QVBoxLayout(gridPane);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    gridLayout->addWidget(m_bands);
    gridLayout->addWidget(m_grid, 1);

    // The chart can be dragged shut against the right edge; the grid keeps its layout either way.
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("DailyHistorySplitter"));
    splitter->addWidget(gridPane);
    splitter->addWidget(m_chart);
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, true);
    // Extra width is shared 3 to 2, so the grid gets three fifths.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    layout->addWidget(splitter, 1);
}

DailyHistoryTab::~DailyHistoryTab()
{
    // The flag is set first so the running fetch can end; deleting the job then waits for its
    // thread while this tab's members still exist, before QObject would delete the child later.
    m_cancel->store(true);
    delete m_job;
}

bool DailyHistoryTab::isImportRunning() const { return m_job->isRunning(); }

// at() throws for an index outside the five labels.
QString DailyHistoryTab::averageText(int index) const { return m_averages.at(static_cast<std::size_t>(index))->text(); }

void DailyHistoryTab::showStock(const QString& code)
{
    m_shownCode = code;
    // Newest day first, whichever order the source gave the days in.
    if (!m_dailyHistory->setSql(
            QStringLiteral("SELECT * FROM t_ls_k WHERE code = ?1 ORDER BY ddate DESC, id"), { code })) {
        MessageBox::critical(this, m_dailyHistory->lastError());
        return;
    }
    showAverages(code);
    showChart(code);
}

void DailyHistoryTab::showChart(const QString& code)
{
    std::vector<DayRow> days;
    if (m_db) {
        try {
            // A read error leaves days empty, so the chart shows its no-data page.
            days = ReadStoredHistory(*m_db, code.toStdString());
        } catch (const DatabaseError&) {
            // The grid has just read the same rows and said what went wrong.
        }
    }
    m_chart->showHistory(days);
}

void DailyHistoryTab::showAverages(const QString& code)
{
    std::optional<MovingAverages> averages;
    if (m_db) {
        try {
            averages = ReadMovingAverages(*m_db, code.toStdString());
        } catch (const DatabaseError& e) {
            MessageBox::critical(this, QString::fromUtf8(e.what()));
        }
    }
    // With no database, no stored averages, or a read error, every label is reset to "0.0".
    if (!averages) {
        for (QLabel* label : m_averages)
            label->setText(QStringLiteral("0.0"));
        return;
    }
    const double values[] = { averages->k5, averages->k10, averages->k15, averages->k30, averages->k60 };
    for (std::size_t i = 0; i < m_averages.size(); ++i)
        m_averages[i]->setText(FormatAverage(values[i]));
}

void DailyHistoryTab::onFetchClicked()
{
    // A second click during an import does nothing; the button is also disabled then.
    if (m_job->isRunning())
        return;
    // Without a stock source callback the selection counts as empty.
    const SelectedStock stock = m_stockSource ? m_stockSource() : SelectedStock {};
    if (stock.code.isEmpty()) {
        emit statusNote(QStringLiteral("没有选中的股票"));
        return;
    }
    struct Outcome {
        HistoryImportResult result;
        QString error;
    };
    // The work writes the outcome on the worker thread, and done reads it only after the work has
    // returned, so the two never touch it at once.
    auto outcome = std::make_shared<Outcome>();
    const std::string path = m_databasePath.toStdString();
    const std::string code = stock.code.toStdString();
    const CivilDate today = LocalToday();
    // Only plain copies and the shared cancel flag go to the worker; it never uses m_db or any
    // widget, and the flag outlives the tab.
    auto work = [outcome, path, code, today, cancel = m_cancel] {
        try {
            Database db = Database::open(path);
            Fetcher fetcher(cancel.get());
            std::unique_ptr<HistorySource> source = MakeDailyHistorySource(fetcher);
            outcome->result = ImportDailyHistory(db, *source, code, today);
            // The averages follow the stored days, also when the fetch failed and the days stayed.
            UpdateMovingAverages(db, code, today);
        } catch (const std::exception& e) {
            outcome->error = QString::fromUtf8(e.what());
        }
    };
    const QString imported = stock.code;
    // The done call captures this, which holds because the job is deleted, after waiting, in this
    // tab's destructor. If start fails, the button and status stay as they are.
    if (!m_job->start(work, [this, outcome, imported] { onImportDone(imported, outcome->result, outcome->error); }))
        return;
    m_fetch->setEnabled(false);
    emit statusNote(QStringLiteral("正在获取 %1 近60天的日线……").arg(stock.code));
}

void DailyHistoryTab::onImportDone(const QString& code, const HistoryImportResult& result, const QString& error)
{
    // The button is enabled again on both paths, before any message box opens.
    m_fetch->setEnabled(true);
    if (!error.isEmpty()) {
        emit statusNote(QStringLiteral("日线获取失败"));
        MessageBox::critical(this, error);
        emit importFinished();
        return;
    }
    // The tab shows the stock it has just imported, whatever was selected meanwhile.
    showStock(code);
    QString note;
    if (result.replaced) {
        note = QStringLiteral("日线已更新：%1 天").arg(result.rowsStored);
        if (result.linesSkipped > 0)
            note += QStringLiteral("，%1 行数据有误已跳过").arg(result.linesSkipped);
    } else {
        // When nothing was replaced, the old rows stay, and the failure text is added when there
        // is one.
        note = QStringLiteral("日线获取失败，保留原有数据");
        if (!result.failure.empty())
            note += QStringLiteral("（%1）").arg(QString::fromStdString(result.failure));
    }
    emit statusNote(note);
    // importFinished is emitted once on each path, after the button is enabled again.
    emit importFinished();
}

} // namespace tolvanik
