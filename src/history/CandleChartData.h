#pragma once

#include "history/HistorySource.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tolvanik {

// One trading day of a candlestick chart.
struct Candle {
    std::string day; // ISO "yyyy-mm-dd"
    double open = 0;
    double close = 0;
    double high = 0;
    double low = 0;
    std::optional<double> changePercent; // against the previous close; none for a first day without one
    double volume = 0; // shares; 0 when the source gave none
    // Drawn red (close at or above open) or green (close below open), as Chinese charts do.
    bool rising() const { return close >= open; }
};

// The candles of a stock's daily history, oldest first, with the moving averages of the close
// over the last 5, 10 and 20 trading days (the stored days, not calendar days): one value per
// candle, none until the window has that many days.
struct CandleChartData {
    static constexpr std::array<int, 3> kAverageDays = { 5, 10, 20 };
    std::vector<Candle> candles;
    std::array<std::vector<std::optional<double>>, 3> averages;
    double highest = 0; // the highest high, 0 without candles
    double lowest = 0; // the lowest low
    double mostVolume = 0;
};

// From the stored days in any order (ReadStoredHistory gives them newest first). A day without a
// close is left out; a day without an open opens at its previous close, else at its close.
CandleChartData BuildCandleChartData(const std::vector<DayRow>& days);

} // namespace tolvanik
