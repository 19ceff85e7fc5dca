/*
 * Shows one stock's stored trades in a grid under a strip of captioned averages, a day-count box
 * and a fetch button. A click parses the day count, asks the stock source for the stock and hands
 * an import to a BackgroundJob. The worker opens its own database connection, reports progress
 * back through the job and fills a shared outcome that onWalkDone reads when the job ends. While a
 * walk runs the button doubles as a stop button. The stop and cancel flags reach the worker as
 * shared pointers, so they stay valid for as long as the worker holds them.
 */
#include "history/gui/TradeDetailTab.h"

#include "history/TradeDetailImport.h"
#include "history/TradeDetailSources.h"
#include "history/gui/BackgroundJob.h"
#include "history/gui/CaptionedValue.h"
#include "store/Database.h"
#include "store/gui/DatasetModel.h"
#include "widgets/BandHeader.h"
#include "widgets/DataGrid.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tolvanik {

namespace {

// The button shows kStopCaption while a walk runs; onFetchClicked tells the two states apart by
// m_job->isRunning(), not by the caption.
const QString kFetchCaption = QStringLiteral("获取/刷新");
const QString kStopCaption = QStringLiteral("停止");

// Nine columns; the trade price column alone gets a footer average, which is visible because the
// constructor turns the footer on.
std::vector<GridColumn> tradeDetailColumns()
{
    std::vector<GridColumn> c { Column("code", "代码", 67), Column("name", "名称", 61), Column("ddate", "日期", 80),
        Column("ttime", "时间", 64), Column("cjj", "成交价", 60), Column("jgbd", "成交差额", 64),
        Column("cjl", "成交量", 60), Column("cje", "成交额", 80), Column("xz", "性质", 60) };
    for (auto& g : c) {
        if (g.field == QLatin1String("cjj"))
            g.footerAverage = true;
    }
    return c;
}

// Read once when a walk starts, so the whole walk counts back from that one day.
CivilDate LocalToday()
{
    const QDate d = QDate::currentDate();
    return CivilDate { d.year(), d.month(), d.day() };
}

} // namespace

TradeDetailTab::TradeDetailTab(DatasetModel* tradeDetails, QString databasePath, QMenu* contextMenu, QWidget* parent)
    : QWidget(parent)
    , m_tradeDetails(tradeDetails)
    , m_databasePath(std::move(databasePath))
    , m_grid(new DataGrid)
    , m_dayCount(new QComboBox)
    , m_fetch(new QPushButton(kFetchCaption))
    , m_job(new BackgroundJob(this))
    , m_stop(std::make_shared<std::atomic<bool>>(false))
    , m_cancel(std::make_shared<std::atomic<bool>>(false))
{
    setObjectName(QStringLiteral("cxTabSheet23"));
    m_job->setObjectName(QStringLiteral("trade-details"));

    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("Panel5"));
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(6, 2, 2, 2);
    stripLayout->setSpacing(4);
    const char* averages[][2] = { { "3均：", "Panel5Average3" }, { "5均：", "Panel5Average5" },
        { "10均：", "Panel5Average10" }, { "15均：", "Panel5Average15" }, { "30均：", "Panel5Average30" } };
    for (const auto& a : averages) {
        AddCaptionedValue(stripLayout, QString::fromUtf8(a[0]), QString::fromUtf8(a[1]));
        stripLayout->addSpacing(8);
    }
    // Created and then hidden, so a widget named Panel5K60 exists in the strip without taking
    // visible room.
    const CaptionedValue hidden = AddCaptionedValue(stripLayout, QStringLiteral("60K线："), "Panel5K60");
    hidden.caption->hide();
    hidden.value->hide();
    stripLayout->addStretch(1);
    auto* recent = new QLabel(QStringLiteral("最近"));
    recent->setObjectName(QStringLiteral("Panel5Recent"));
    stripLayout->addWidget(recent);
    m_dayCount->setObjectName(QStringLiteral("cxComboBox1"));
    // Editable so any count can be typed, while NoInsert keeps typed values out of the list; the
    // text is only checked when the button is clicked.
    m_dayCount->setEditable(true);
    m_dayCount->setInsertPolicy(QComboBox::NoInsert);
    for (const char* n : { "5", "10", "20", "30", "60", "90", "120" })
        m_dayCount->addItem(QString::fromUtf8(n));
    m_dayCount->setCurrentText(QStringLiteral("30"));
    m_dayCount->setMinimumWidth(60);
    stripLayout->addWidget(m_dayCount);
    auto* days = new QLabel(QStringLiteral("天"));
    days->setObjectName(QStringLiteral("Panel5Days"));
    stripLayout->addWidget(days);
    m_fetch->setObjectName(QStringLiteral("SpeedButton2"));
    m_fetch->setFlat(true);
    m_fetch->setMinimumWidth(80);
    stripLayout->addWidget(m_fetch);
    connect(m_fetch, &QPushButton::clicked, this, &TradeDetailTab::onFetchClicked);

    m_grid->setObjectName(QStringLiteral("cxGrid4"));
    QTableView* view = m_grid->view();
    view->setObjectName(QStringLiteral("cxGridDBBandedTableView3"));
    m_grid->setDataset(m_tradeDetails, tradeDetailColumns());
    m_grid->setFooterVisible(true);
    // Without a menu the view keeps its default policy; the request's point is in viewport
    // coordinates and is mapped to global ones for popup.
    if (contextMenu) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
            [view, contextMenu](const QPoint& at) { contextMenu->popup(view->viewport()->mapToGlobal(at)); });
    }
    m_bands = new BandHeader(view, { { QStringLiteral("分时日线"), 0, 9 } }, this);
    m_bands->setObjectName(QStringLiteral("cxGrid4Bands"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    layout->addWidget(m_bands);
    layout->addWidget(m_grid, 1);
}

TradeDetailTab::~TradeDetailTab()
{
    // A walk still running ends after its current request; its results are dropped.
    m_stop->store(true);
    m_cancel->store(true);
    // Deleted here, after both flags are set, rather than later by the QObject parent, so it goes
    // while the tab's members, which the job's callbacks reach through this, still exist.
    delete m_job;
}

bool TradeDetailTab::isWalkRunning() const { return m_job->isRunning(); }

void TradeDetailTab::showStock(const QString& code)
{
    // Recorded even when the query fails, because onWalkDone compares a finished walk's stock
    // against it.
    m_shownCode = code;
    if (!m_tradeDetails->setSql(QStringLiteral("SELECT * FROM t_cj_mx WHERE code = ?1 ORDER BY id"), { code }))
        MessageBox::critical(this, m_tradeDetails->lastError());
}

void TradeDetailTab::onFetchClicked()
{
    // A click during a walk only sets the stop flag and starts nothing; onWalkDone later restores
    // the caption and re-enables the button.
    if (m_job->isRunning()) {
        // The walk ends after the day it is fetching; the button waits for it.
        m_stop->store(true);
        m_fetch->setEnabled(false);
        emit statusNote(QStringLiteral("正在停止，当前这一天取完后结束"));
        return;
    }
    // ParseTradeDayCount gives nullopt for text it rejects, and then no walk starts.
    const std::optional<int> count = ParseTradeDayCount(m_dayCount->currentText().trimmed().toStdString());
    if (!count) {
        MessageBox::information(this, QString::fromUtf8(kTradeDayCountMessage));
        return;
    }
    // With no stock source set, an empty SelectedStock is passed on.
    startWalk(m_stockSource ? m_stockSource() : SelectedStock {}, *count);
}

void TradeDetailTab::startWalk(const SelectedStock& stock, int count)
{
    // Written by the worker and read by the done callback; both capture the shared pointer, so it
    // lives until the last of them is gone.
    struct Outcome {
        TradeDetailWalkResult result;
        QString error;
    };
    auto outcome = std::make_shared<Outcome>();
    // Cleared here because an earlier stop leaves it set, and the new walk would otherwise see it
    // from the start.
    m_stop->store(false);
    const std::string path = m_databasePath.toStdString();
    const std::string code = stock.code.toStdString();
    const std::string name = stock.name.toStdString();
    const CivilDate today = LocalToday();
    // Everything is captured by value, and the flags as shared_ptr copies; the cancel flag goes to
    // the source, the stop flag to the walk.
    auto work = [this, outcome, path, code, name, count, today, stop = m_stop, cancel = m_cancel] {
        try {
            Database db = Database::open(path);
            std::unique_ptr<TradeDetailSource> source
                = MakeTradeDetailSource(TradeDetailFoldersFor(path), cancel.get());
            TradeDetailWalkOptions options;
            options.stop = stop.get();
            // Runs on the worker: the text is formatted there and handed to m_job->post, whose
            // closure emits the signal.
            options.progress = [this](const TradeDetailProgress& progress) {
                const QString text = QString::fromStdString(FormatTradeDetailProgress(progress));
                m_job->post([this, text] { emit statusNote(text); });
            };
            outcome->result = ImportTradeDetails(db, code, name, count, today, *source, options);
        } catch (const std::exception& e) {
            outcome->error = QString::fromUtf8(e.what());
        }
    };
    const QString shownCode = stock.code;
    // When the job does not start, the caption and the status bar are left as they were.
    if (!m_job->start(work, [this, outcome, shownCode] { onWalkDone(shownCode, outcome->result, outcome->error); }))
        return;
    m_fetch->setText(kStopCaption);
    emit statusNote(QStringLiteral("正在获取成交明细……"));
}

void TradeDetailTab::onWalkDone(const QString& code, const TradeDetailWalkResult& result, const QString& error)
{
    // Restored first on every path, since a stop click may have disabled the button.
    m_fetch->setText(kFetchCaption);
    m_fetch->setEnabled(true);
    if (!error.isEmpty()) {
        emit statusNote(QStringLiteral("成交明细获取失败"));
        MessageBox::critical(this, error);
        emit walkFinished();
        return;
    }
    // The new rows show at once, unless another stock was selected meanwhile: that one keeps the
    // grid.
    if (result.replaced && (m_shownCode.isEmpty() || code == m_shownCode))
        showStock(code);
    const QString message = QString::fromStdString(result.message);
    emit statusNote(message);
    MessageBox::information(this, message);
    emit walkFinished();
}

} // namespace tolvanik
