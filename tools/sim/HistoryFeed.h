#pragma once

#include "SimStocks.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The day-level services of the simulated market: daily history and one day's trade details.
namespace tolvanik::sim {

// One stock's trading day; every feed derives its figures from it, so the feeds agree.
struct DayFigures {
    std::int64_t close = 0; // cents
    std::int64_t prevClose = 0; // the previous weekday's close
    std::int64_t open = 0;
    std::int64_t high = 0;
    std::int64_t low = 0;
    std::int64_t volume = 0; // shares
    double amount = 0; // yuan
};
DayFigures FiguresOf(std::uint64_t seed, const SimStock& stock, std::chrono::sys_days day);

// "20150611" or "2015-06-11"; nullopt for anything else or a date that does not exist.
std::optional<std::chrono::sys_days> ParseDay(std::string_view text);
bool IsWeekday(std::chrono::sys_days day);

// A history-service code ("0600036": 0 = Shanghai, 1 = Shenzhen) to the stock; nullptr if unknown.
const SimStock* StockFromMarketDigitCode(std::string_view code);

// The daily-history CSV (GBK, CRLF): header, then one row per weekday from end down to start.
// fields: empty for every column, else codes such as "TCLOSE;HIGH" choosing columns 3-14.
// A bad code or range gives the header alone.
std::string DailyHistoryCsv(
    std::uint64_t seed, std::string_view code, std::string_view start, std::string_view end, std::string_view fields);

// The alternative trade-detail text (GBK, tab-separated, newest first) for date "YYYY-MM-DD" and
// symbol "sh600036"; a short script body when there is no data (weekend, unknown symbol).
std::string TradeDetailText(std::uint64_t seed, std::string_view date, std::string_view symbol);

} // namespace tolvanik::sim
