/*
 * Draws one stock's daily history as candles, volume bars and three average lines, with a
 * crosshair readout. showHistory turns the days into CandleChartData, fills every series with day
 * i placed at x = i on a hidden value axis, and sets the price and volume ranges. A stacked layout
 * switches between the no-data label (page 0) and the chart page (page 1). Mouse moves over the
 * viewport reach eventFilter, which maps the pointer to a candle index. showCrosshairAt then
 * writes that day's figures to the readout, and placeCrosshair draws the lines. m_crosshair is -1
 * while no candle is chosen.
 */
#include "history/gui/CandleChart.h"

#include "history/CandleChartData.h"

#include <QCandlestickSeries>
#include <QCandlestickSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsLineItem>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace tolvanik {

const QString CandleChart::kNoDataText = QStringLiteral("暂无数据，请点击 获取/刷新");

namespace {

const QColor kRising(230, 0, 0);
const QColor kFalling(0, 150, 60);
// The colours match, by position, the MA5, MA10 and MA20 names given to m_averages and the order
// of m_data->averages.
const QColor kAverageColours[] = { QColor(40, 40, 40), QColor(230, 150, 0), QColor(160, 0, 200) };

// Formats a share count: 1e8 or more in 亿 with two decimals, 1e4 or more in 万 with one, else
// whole; e.g. 123456 gives "12.3万".
QString Volume(double shares)
{
    if (shares >= 1e8)
        return QString::number(shares / 1e8, 'f', 2) + QStringLiteral("亿");
    if (shares >= 1e4)
        return QString::number(shares / 1e4, 'f', 1) + QStringLiteral("万");
    return QString::number(shares, 'f', 0);
}

} // namespace

CandleChart::CandleChart(QWidget* parent)
    : QWidget(parent)
    , m_data(std::make_unique<CandleChartData>())
    , m_pages(new QStackedLayout)
    , m_empty(new QLabel(kNoDataText))
    , m_readout(new QLabel)
    , m_chart(new QChart)
    , m_candles(new QCandlestickSeries)
    , m_volumes(new QCandlestickSeries)
    , m_days(new QValueAxis)
    , m_dates(new QCategoryAxis)
    , m_prices(new QValueAxis)
    , m_volumeScale(new QValueAxis)
{
    setObjectName(QStringLiteral("CandleChart"));
    m_empty->setObjectName(QStringLiteral("CandleChartEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_readout->setObjectName(QStringLiteral("CandleChartReadout"));
    m_readout->setContentsMargins(6, 1, 6, 1);
    m_readout->setWordWrap(true);

    m_chart->legend()->hide();
    m_chart->setMargins(QMargins(2, 2, 2, 2));
    m_chart->setBackgroundRoundness(0);
    m_chart->setAnimationOptions(QChart::NoAnimation);

    // Volume bars use the same rising and falling colours, so each bar takes the colour of its
    // candle.
    for (QCandlestickSeries* series : { m_candles, m_volumes }) {
        series->setIncreasingColor(kRising);
        series->setDecreasingColor(kFalling);
        series->setBodyOutlineVisible(false);
        series->setCapsVisible(false);
        series->setBodyWidth(0.7);
        series->setMaximumColumnWidth(14);
        series->setMinimumColumnWidth(1);
        QPen pen = series->pen();
        pen.setWidthF(1);
        series->setPen(pen);
        m_chart->addSeries(series);
    }
    const char* names[] = { "MA5", "MA10", "MA20" };
    for (std::size_t i = 0; i < m_averages.size(); ++i) {
        m_averages[i] = new QLineSeries;
        m_averages[i]->setName(QString::fromLatin1(names[i]));
        m_averages[i]->setPen(QPen(kAverageColours[i], 1.2));
        m_chart->addSeries(m_averages[i]);
    }

    m_dates->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_dates->setGridLineVisible(true);
    m_prices->setLabelFormat(QStringLiteral("%.2f"));
    m_prices->setTickCount(5);
    m_volumeScale->setVisible(false);
    QFont small = font();
    small.setPixelSize(10);
    m_dates->setLabelsFont(small);
    m_prices->setLabelsFont(small);
    // Candles are placed by a plain value axis only; the labelled axis shows over the same range.
    m_days->setVisible(false);
    m_chart->addAxis(m_days, Qt::AlignBottom);
    m_chart->addAxis(m_dates, Qt::AlignBottom);
    m_chart->addAxis(m_prices, Qt::AlignLeft);
    m_chart->addAxis(m_volumeScale, Qt::AlignRight);
    // By now all five series have been added, so each is placed on the hidden m_days axis; the
    // visible date axis only shows labels over the same range.
    for (QAbstractSeries* series : m_chart->series())
        series->attachAxis(m_days);
    m_candles->attachAxis(m_prices);
    for (QLineSeries* line : m_averages)
        line->attachAxis(m_prices);
    // The volume scale is hidden on the right, so bars are sized without a second set of visible
    // labels.
    m_volumes->attachAxis(m_volumeScale);

    m_view = new QChartView(m_chart);
    m_view->setObjectName(QStringLiteral("CandleChartView"));
    m_view->setRenderHint(QPainter::Antialiasing, false);
    m_view->setMouseTracking(true);
    m_view->viewport()->setMouseTracking(true);
    // Mouse tracking is on for both the view and its viewport, so moves arrive with no button
    // pressed; the filter catches them on the viewport.
    m_view->viewport()->installEventFilter(this);

    const QPen crosshairPen(QColor(90, 90, 90), 1, Qt::DashLine);
    // The lines are children of the chart item, so their coordinates are the chart's, the same
    // ones plotArea and mapToPosition use; z 20 keeps them above the series.
    m_vertical = new QGraphicsLineItem(m_chart);
    m_horizontal = new QGraphicsLineItem(m_chart);
    for (QGraphicsLineItem* line : { m_vertical, m_horizontal }) {
        line->setPen(crosshairPen);
        line->setZValue(20);
        line->hide();
    }

    auto* chartPage = new QWidget;
    auto* chartLayout = new QVBoxLayout(chartPage);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->setSpacing(0);
    chartLayout->addWidget(m_readout);
    chartLayout->addWidget(m_view, 1);

    // isShowingChart relies on this order: the label is index 0 and the chart page is index 1.
    m_pages->addWidget(m_empty);
    m_pages->addWidget(chartPage);
    setLayout(m_pages);
    setMinimumWidth(160);
}

CandleChart::~CandleChart() = default;

bool CandleChart::isShowingChart() const { return m_pages->currentIndex() == 1; }

void CandleChart::showHistory(const std::vector<DayRow>& days)
{
    *m_data = BuildCandleChartData(days);
    // Everything is cleared before the empty check, so an empty history leaves no old candles
    // behind when the label page is shown.
    m_candles->clear();
    m_volumes->clear();
    for (QLineSeries* line : m_averages)
        line->clear();
    // All old date labels are removed, so the axis holds only this history's categories.
    for (const QString& label : m_dates->categoriesLabels())
        m_dates->remove(label);
    m_crosshair = -1;
    m_vertical->hide();
    m_horizontal->hide();

    const std::vector<Candle>& candles = m_data->candles;
    if (candles.empty()) {
        m_readout->clear();
        m_pages->setCurrentIndex(0);
        return;
    }
    const int count = static_cast<int>(candles.size());
    for (int i = 0; i < count; ++i) {
        const Candle& c = candles[static_cast<std::size_t>(i)];
        // The candle's x is its index i, which matches the m_days range set below.
        m_candles->append(new QCandlestickSet(c.open, c.high, c.low, c.close, i));
        // A volume bar is a candle from 0 to the volume, opening at the top on a falling day, so it
        // takes the day's colour.
        m_volumes->append(c.rising() ? new QCandlestickSet(0, c.volume, 0, c.volume, i)
                                     : new QCandlestickSet(c.volume, c.volume, 0, 0, i));
        for (std::size_t a = 0; a < m_averages.size(); ++a) {
            // A day with no average value is skipped, so that line starts later or has a gap.
            if (const std::optional<double>& value = m_data->averages[a][static_cast<std::size_t>(i)])
                m_averages[a]->append(i, *value);
        }
    }
    // About six date labels along the axis, the last day always among them.
    const int step = std::max(1, (count + 5) / 6);
    for (int i = (count - 1) % step; i < count; i += step)
        m_dates->append(QString::fromStdString(candles[static_cast<std::size_t>(i)].day.substr(5)), i);
    // Half a slot on each side lets the first and last candles show whole; the category axis
    // starts at the same edge.
    m_days->setRange(-0.5, count - 0.5);
    m_dates->setRange(-0.5, count - 0.5);
    m_dates->setStartValue(-0.5);

    // Candles in the upper three quarters, volume bars in the lower quarter.
    const double span = std::max(m_data->highest - m_data->lowest, m_data->highest * 0.01);
    m_prices->setRange(m_data->lowest - span * 0.4, m_data->highest + span * 0.05);
    m_volumeScale->setRange(0, std::max(1.0, m_data->mostVolume * 4.0));

    m_pages->setCurrentIndex(1);
    // The readout opens on the last candle, but the lines are hidden again, so the crosshair only
    // appears once the mouse moves.
    showCrosshairAt(count - 1);
    m_vertical->hide();
    m_horizontal->hide();
}

void CandleChart::showCrosshairAt(int index)
{
    if (m_data->candles.empty())
        return;
    // The index is clamped, so a pointer past either end stays on the first or last candle.
    m_crosshair = std::clamp(index, 0, static_cast<int>(m_data->candles.size()) - 1);
    const Candle& c = m_data->candles[static_cast<std::size_t>(m_crosshair)];
    // A day with no change percent shows "--".
    const QString change
        = c.changePercent ? QString::number(*c.changePercent, 'f', 2) + QLatin1Char('%') : QStringLiteral("--");
    m_readout->setText(
        QStringLiteral("%1  开 %2  收 %3  高 %4  低 %5  涨跌幅 %6  成交量 %7")
            .arg(QString::fromStdString(c.day), QString::number(c.open, 'f', 2), QString::number(c.close, 'f', 2),
                QString::number(c.high, 'f', 2), QString::number(c.low, 'f', 2), change, Volume(c.volume)));
    QPalette pal = m_readout->palette();
    // The readout text takes the day's rising or falling colour.
    pal.setColor(QPalette::WindowText, c.rising() ? kRising : kFalling);
    m_readout->setPalette(pal);
    placeCrosshair();
}

QString CandleChart::readoutText() const { return m_readout->text(); }

// Maps (index, close) through the candle series' axes: the vertical line goes through the candle
// and the horizontal line crosses the plot at the close.
void CandleChart::placeCrosshair()
{
    if (m_crosshair < 0)
        return;
    const Candle& c = m_data->candles[static_cast<std::size_t>(m_crosshair)];
    const QRectF area = m_chart->plotArea();
    const QPointF at = m_chart->mapToPosition(QPointF(m_crosshair, c.close), m_candles);
    m_vertical->setLine(at.x(), area.top(), at.x(), area.bottom());
    m_horizontal->setLine(area.left(), at.y(), area.right(), at.y());
    m_vertical->show();
    m_horizontal->show();
}

bool CandleChart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && !m_data->candles.empty()) {
        if (event->type() == QEvent::MouseMove) {
            // Viewport position goes to scene and then to chart coordinates; only points inside
            // the plot area count. The x value is rounded to the nearest index, e.g. 3.4 gives 3
            // and 3.6 gives 4.
            const QPointF scenePos = m_view->mapToScene(static_cast<QMouseEvent*>(event)->position().toPoint());
            const QPointF chartPos = m_chart->mapFromScene(scenePos);
            if (m_chart->plotArea().contains(chartPos)) {
                const QPointF value = m_chart->mapToValue(chartPos, m_candles);
                showCrosshairAt(static_cast<int>(std::lround(value.x())));
            }
        } else if (event->type() == QEvent::Leave) {
            m_vertical->hide();
            m_horizontal->hide();
        }
    }
    // The base result is returned, so the viewport still handles its own events.
    return QWidget::eventFilter(watched, event);
}

} // namespace tolvanik
