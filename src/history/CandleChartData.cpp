/*
 * Turns daily rows into candles in day order, then adds moving averages of the close and the
 * chart's highest, lowest and largest volume.
 */
#include "history/CandleChartData.h"

#include <algorithm>

namespace tolvanik {

CandleChartData BuildCandleChartData(const std::vector<DayRow>& days)
{
    std::vector<const DayRow*> ordered;
    for (const DayRow& row : days) {
        // Rows without a close are dropped, so every candle and average rests on a real closing
        // price.
        if (row.close)
            ordered.push_back(&row);
    }
    // stable_sort keeps rows of the same day in their input order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const DayRow* a, const DayRow* b) { return a->day < b->day; });

    CandleChartData chart;
    for (const DayRow* row : ordered) {
        Candle c;
        c.day = row->day;
        c.close = *row->close;
        // Falls back to the prior candle's close; the first candle without its own previous close
        // gets none.
        const std::optional<double> previousClose = row->previousClose ? row->previousClose
            : chart.candles.empty()                                    ? std::nullopt
                                    : std::optional<double>(chart.candles.back().close);
        // A missing open falls back to the previous close, then to the close itself, giving a flat
        // candle.
        c.open = row->open.value_or(previousClose.value_or(c.close));
        // A source's high and low are taken as given, yet the candle always spans its open and close.
        c.high = std::max({ row->high, c.open, c.close });
        // A low of zero or below counts as absent.
        c.low = row->low > 0 ? std::min({ row->low, c.open, c.close }) : std::min(c.open, c.close);
        // With no given change, previous close 10 and close 10.5 give 5 percent.
        if (row->changePercent)
            c.changePercent = row->changePercent;
        else if (previousClose && *previousClose != 0)
            c.changePercent = (c.close - *previousClose) / *previousClose * 100.0;
        c.volume = row->volume.value_or(0.0);
        chart.candles.push_back(std::move(c));
    }

    for (std::size_t a = 0; a < CandleChartData::kAverageDays.size(); ++a) {
        const auto window = static_cast<std::size_t>(CandleChartData::kAverageDays[a]);
        std::vector<std::optional<double>>& values = chart.averages[a];
        double sum = 0;
        for (std::size_t i = 0; i < chart.candles.size(); ++i) {
            sum += chart.candles[i].close;
            if (i >= window)
                sum -= chart.candles[i - window].close;
            // Running sum of the last window closes: a window of 5 gives no value for the first
            // four candles, then the mean of candles 0 to 4 at index 4.
            values.push_back(i + 1 >= window ? std::optional<double>(sum / static_cast<double>(window)) : std::nullopt);
        }
    }

    // Seeded from the first candle, so an empty chart keeps its default extremes.
    if (!chart.candles.empty()) {
        chart.highest = chart.candles.front().high;
        chart.lowest = chart.candles.front().low;
    }
    for (const Candle& c : chart.candles) {
        chart.highest = std::max(chart.highest, c.high);
        chart.lowest = std::min(chart.lowest, c.low);
        chart.mostVolume = std::max(chart.mostVolume, c.volume);
    }
    return chart;
}

} // namespace tolvanik
