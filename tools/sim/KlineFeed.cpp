/*
 * Serves daily bars in the provider's JSON. DailyKlineJson splits the comma-separated param and
 * checks the code, dates and count. It then collects weekdays from the start to the end date in
 * ascending order and keeps the newest ones. AppendBar writes each bar from FiguresOf, so the
 * prices match the daily-history CSV for the same day; any failed check returns the fixed
 * kBadParam answer.
 */
#include "KlineFeed.h"

#include "HistoryFeed.h"
#include "SimStocks.h"
#include "SimSupport.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <vector>

namespace tolvanik::sim {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

// Upper bound on bars per answer, whatever count asks for.
constexpr int kMostBars = 640;
constexpr std::string_view kBadParam = R"({"code":-1,"msg":"param error","data":[]})";

// Empty pieces are kept: "a,,b" gives three parts, and an empty param gives one empty part.
std::vector<std::string_view> SplitParam(std::string_view param)
{
    std::vector<std::string_view> parts;
    while (true) {
        const auto comma = param.find(',');
        parts.push_back(param.substr(0, comma));
        if (comma == std::string_view::npos) {
            return parts;
        }
        param.remove_prefix(comma + 1);
    }
}

void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    out += text;
    out += '"';
}

// Prices as the provider writes them: three decimals ("40.670").
void AppendPrice(std::string& out, std::int64_t cents)
{
    out += '"';
    // Cents times ten, written with three decimals: 4067 becomes "40.670".
    AppendScaled(out, cents * 10, 3);
    out += '"';
}

void AppendBar(std::string& out, std::uint64_t seed, const SimStock& stock, sys_days day)
{
    const DayFigures d = FiguresOf(seed, stock, day);
    const ShareCounts shares = SharesOf(seed, stock);
    const std::chrono::year_month_day ymd { day };
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
        static_cast<unsigned>(ymd.day()));
    out += '[';
    AppendQuoted(out, date);
    out += ',';
    AppendPrice(out, d.open);
    out += ',';
    AppendPrice(out, d.close);
    out += ',';
    AppendPrice(out, d.high);
    out += ',';
    AppendPrice(out, d.low);
    out += ",\"";
    // Volume is in lots (shares / 100) unless the board counts shares. Times 1000 with three
    // decimals, it is written as a whole number followed by ".000".
    AppendScaled(out, (stock.volumeInShares ? d.volume : d.volume / 100) * 1000, 3);
    out += "\",{},\"";
    AppendFixed(out, static_cast<double>(d.volume) * 100.0 / static_cast<double>(shares.tradable), 2);
    out += "\",\"";
    // Amount in units of 10,000 yuan.
    AppendFixed(out, d.amount / 10000.0, 2);
    out += "\",\"\"]";
}

} // namespace

std::string DailyKlineJson(std::uint64_t seed, std::string_view param)
{
    const std::vector<std::string_view> parts = SplitParam(param);
    if (parts.size() < 5 || parts[1] != "day") {
        return std::string(kBadParam);
    }
    const SimStock* stock = FindSimStock(parts[0]);
    // Dates must be exactly ten characters, so only "YYYY-MM-DD" is taken.
    const auto from = parts[2].size() == 10 ? ParseDay(parts[2]) : std::nullopt;
    const auto to = parts[3].size() == 10 ? ParseDay(parts[3]) : std::nullopt;
    int count = 0;
    // The whole count piece must parse as an int; trailing text, overflow or a value below 1 makes
    // it a bad param.
    const auto [ptr, ec] = std::from_chars(parts[4].data(), parts[4].data() + parts[4].size(), count);
    if (stock == nullptr || !from || !to || ec != std::errc {} || ptr != parts[4].data() + parts[4].size()
        || count < 1) {
        return std::string(kBadParam);
    }
    const sys_days first = *from;
    const sys_days last = *to;
    std::vector<sys_days> tradingDays;
    // If from is after to, the list stays empty and the answer holds no bars.
    for (sys_days day = first; day <= last; day += days { 1 }) {
        if (IsWeekday(day)) {
            tradingDays.push_back(day);
        }
    }
    // Only the newest days are kept: 700 weekdays with count 1000 keep the last 640.
    const std::size_t keep = static_cast<std::size_t>(std::min(count, kMostBars));
    if (tradingDays.size() > keep) {
        tradingDays.erase(tradingDays.begin(), tradingDays.end() - static_cast<std::ptrdiff_t>(keep));
    }

    // Any non-empty sixth piece switches the key to "qfqday"; the bars themselves are unchanged.
    const bool adjusted = parts.size() > 5 && !parts[5].empty();
    std::string out = "{\"code\":0,\"msg\":\"\",\"data\":{";
    AppendQuoted(out, stock->code);
    out += ":{";
    AppendQuoted(out, adjusted ? "qfqday" : "day");
    out += ":[";
    for (std::size_t i = 0; i < tradingDays.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        AppendBar(out, seed, *stock, tradingDays[i]);
    }
    out += "],\"qt\":{},\"prec\":";
    if (tradingDays.empty()) {
        out += "\"0.000\"";
    } else {
        // prec is the close before the first bar shown, or "0.000" when there are no bars.
        AppendPrice(out, FiguresOf(seed, *stock, tradingDays.front()).prevClose);
    }
    out += ",\"version\":\"18\"}}}";
    return out;
}

} // namespace tolvanik::sim
