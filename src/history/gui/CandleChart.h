#pragma once

#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QCandlestickSeries;
class QChart;
class QChartView;
class QGraphicsLineItem;
class QLabel;
class QLineSeries;
class QCategoryAxis;
class QStackedLayout;
class QValueAxis;

namespace tolvanik {

struct CandleChartData;
struct DayRow;

// The daily candles of one stock: red up, green down, the averages of the close over 5, 10 and
// 20 trading days as lines, the volume as bars along the bottom on the same date axis, and a
// crosshair that follows the mouse with the day's figures in the line above the chart.
class CandleChart final : public QWidget {
    Q_OBJECT

public:
    static const QString kNoDataText; // "暂无数据，请点击 获取/刷新"

    explicit CandleChart(QWidget* parent = nullptr);
    ~CandleChart() override;

    // Redraws from the stored days (any order); no days shows kNoDataText.
    void showHistory(const std::vector<DayRow>& days);
    const CandleChartData& data() const { return *m_data; }
    bool isShowingChart() const;
    QChart* chart() const { return m_chart; }

    // Puts the crosshair on a candle (an index into data().candles) and its figures in the readout,
    // as a mouse move over that day does.
    void showCrosshairAt(int index);
    int crosshairIndex() const { return m_crosshair; }
    QString readoutText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeCrosshair();

    // Held apart so that this header stays plain for moc.
    std::unique_ptr<CandleChartData> m_data;
    int m_crosshair = -1;
    QStackedLayout* m_pages;
    QLabel* m_empty;
    QLabel* m_readout;
    QChart* m_chart;
    QChartView* m_view;
    QCandlestickSeries* m_candles;
    QCandlestickSeries* m_volumes;
    std::array<QLineSeries*, 3> m_averages {};
    QValueAxis* m_days; // places the series: day i at i
    QCategoryAxis* m_dates; // the same range, labelled with some of the days' dates
    QValueAxis* m_prices;
    QValueAxis* m_volumeScale;
    QGraphicsLineItem* m_vertical;
    QGraphicsLineItem* m_horizontal;
};

} // namespace tolvanik
