/*
 * Builds the day-level feeds of the simulated market: per-day figures, the daily-history CSV and
 * one day's trade-detail text. Every figure comes from Hash4 streams keyed by seed, the code's
 * hash, a purpose and a weekday count, so the same day always gives the same numbers. FiguresOf is
 * the one source that the CSV rows, the trade details and the daily bars all read. DailyHistoryCsv
 * chooses columns, writes a GBK header and walks weekdays downwards through AppendHistoryRow.
 * TradeDetailText draws sorted intraday trades starting at the day's open and writes them newest
 * first; weekends are skipped, but no holiday calendar is applied.
 */
#include "HistoryFeed.h"

#include "SimSupport.h"

#include "calendar/CivilDate.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace tolvanik::sim {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

// Purposes keep the hash streams apart, so a daily return, a figure draw and a trade draw for the
// same day index never share a hash input.
enum Purpose : std::uint64_t {
    DailyReturn = 20,
    DayFiguresDraw = 21,
    TradeDraw = 22,
};

// 1 January 1900 was a Monday: weekday numbers count from it.
const sys_days kMonday1900 { std::chrono::year { 1900 } / 1 / 1 };
// Number of daily returns summed into one close, and so the lag after which a return leaves the
// sum.
constexpr int kReturnWindow = 20;

std::int64_t Round(double value) { return static_cast<std::int64_t>(std::llround(value)); }

// Counts weekdays since kMonday1900 with no gaps: each full week adds 5 and the day within the
// week adds 0-4. Friday 1900-01-05 (n = 4) gives 4 and the next Monday (n = 7) gives 5, so the
// previous weekday is index - 1. A Saturday or Sunday shares the index of the following Monday or
// Tuesday, which is why callers pass only weekdays.
std::int64_t TradingIndex(sys_days day)
{
    const std::int64_t n = (day - kMonday1900).count();
    return n / 7 * 5 + n % 7;
}

// The close as base price times one plus a moving sum of daily returns: a walk that never drifts
// far, and whose day-to-day change (one return in, one out) stays well inside the 10 % limits.
std::int64_t CloseAt(std::uint64_t seed, std::uint64_t key, std::int64_t base, double volatility, std::int64_t index)
{
    // The sum covers index - 19 through index, and each term lies within ±volatility / 2. With
    // 0.04 the sum stays within ±0.4, and consecutive closes differ by at most 0.04 of base, as
    // one term enters and one leaves.
    double sum = 0;
    for (int k = 0; k < kReturnWindow; ++k) {
        // Indexes below zero wrap to large unsigned values, which still give a fixed hash per
        // index.
        const auto i = static_cast<std::uint64_t>(index - k);
        sum += (UnitInterval(Hash4(seed, key, DailyReturn, i)) - 0.5) * volatility;
    }
    return Round(static_cast<double>(base) * (1.0 + sum));
}

} // namespace

// Close and prevClose come from the moving-sum walk at index and index - 1. Open, high, low and
// volume use draws 0-4 of the day's eight-slot block (index * 8 + n), so different days never
// share a draw.
DayFigures FiguresOf(std::uint64_t seed, const SimStock& stock, sys_days day)
{
    const std::uint64_t key = HashText(stock.code);
    const std::int64_t base = BasePriceCents(seed, stock);
    const double volatility = stock.isIndex ? 0.02 : 0.04;
    const std::int64_t index = TradingIndex(day);
    auto draw = [&](std::uint64_t n) {
        return UnitInterval(Hash4(seed, key, DayFiguresDraw, static_cast<std::uint64_t>(index) * 8 + n));
    };

    DayFigures d;
    d.close = CloseAt(seed, key, base, volatility, index);
    d.prevClose = CloseAt(seed, key, base, volatility, index - 1);
    const std::int64_t limitUp = PercentOf(d.prevClose, 100 + LimitPercent(stock));
    const std::int64_t limitDown = PercentOf(d.prevClose, 100 - LimitPercent(stock));
    const auto prev = static_cast<double>(d.prevClose);
    // Open lies within ±1 % of prevClose before it is clamped to the limit band.
    d.open = std::clamp(Round(prev * (1.0 + (draw(0) - 0.5) * 0.02)), limitDown, limitUp);
    // High extends the larger of open and close by up to 1.5 % of prevClose, capped at limitUp;
    // low mirrors it downwards, floored at limitDown.
    d.high = std::min(std::max(d.open, d.close) + Round(prev * draw(1) * 0.015), limitUp);
    d.low = std::max(std::min(d.open, d.close) - Round(prev * draw(2) * 0.015), limitDown);
    const ShareCounts shares = SharesOf(seed, stock);
    // Turnover is 0.2 %-3 % of tradable shares, and volume is rounded to whole lots of 100, at
    // least one lot. For example, 500,000,000 tradable shares at 0.01 give 5,000,000 shares.
    const double turnover = 0.002 + 0.028 * draw(3);
    d.volume = std::max<std::int64_t>(100, Round(static_cast<double>(shares.tradable) * turnover / 100.0) * 100);
    // Index points are no price: an index day trades at some 15 yuan a share on average.
    const double typical = stock.isIndex ? 12.0 + 6.0 * draw(4) : static_cast<double>(d.high + d.low + d.close) / 300.0;
    // For stocks the price per share is (high + low + close) / 300, the mean in cents turned into
    // yuan; the amount is rounded to whole fen.
    d.amount = std::round(static_cast<double>(d.volume) * typical * 100.0) / 100.0;
    return d;
}

namespace {

// Writes ten digits after the point in C exponent form, such as 1.2345678900e+10.
void AppendScientific(std::string& out, double value)
{
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%.10e", value);
    out.append(buffer, static_cast<std::size_t>(n));
}

void AppendDate(std::string& out, sys_days day)
{
    const std::chrono::year_month_day ymd { day };
    char buffer[16];
    const int n = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
        static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    out.append(buffer, static_cast<std::size_t>(n));
}

// The code at position i selects column i + 3 of kHistoryHeader, from TCLOSE (column 3) to MCAP
// (column 14). Column 15 has no code and is written only when no fields list is given.
constexpr std::array<std::string_view, 12> kFieldCodes = {
    "TCLOSE",
    "HIGH",
    "LOW",
    "TOPEN",
    "LCLOSE",
    "CHG",
    "PCHG",
    "TURNOVER",
    "VOTURNOVER",
    "VATURNOVER",
    "TCAP",
    "MCAP",
};
constexpr std::array<std::string_view, 16> kHistoryHeader = {
    "日期",
    "股票代码",
    "名称",
    "收盘价",
    "最高价",
    "最低价",
    "开盘价",
    "前收盘",
    "涨跌额",
    "涨跌幅",
    "换手率",
    "成交量",
    "成交金额",
    "总市值",
    "流通市值",
    "成交笔数",
};

// Which of the 16 columns to write: all without a fields list, else the three fixed ones and those asked for.
std::array<bool, 16> ChosenColumns(std::string_view fields)
{
    // Names are split on ';'. Unknown or empty names match nothing, a repeated name sets the same
    // flag again, and a trailing ';' leaves an empty rest that ends the loop.
    std::array<bool, 16> chosen {};
    if (fields.empty()) {
        chosen.fill(true);
        return chosen;
    }
    // Date, code and name are always written when a list is given, even if the list names none of
    // the known codes.
    chosen[0] = chosen[1] = chosen[2] = true;
    while (!fields.empty()) {
        const auto semicolon = fields.find(';');
        const std::string_view name = fields.substr(0, semicolon);
        fields = semicolon == std::string_view::npos ? std::string_view {} : fields.substr(semicolon + 1);
        for (std::size_t i = 0; i < kFieldCodes.size(); ++i) {
            if (name == kFieldCodes[i]) {
                chosen[i + 3] = true;
            }
        }
    }
    return chosen;
}

// Columns are written in header order with commas only between the chosen ones, so each row lines
// up with the header built from the same array.
void AppendHistoryRow(
    std::string& out, std::uint64_t seed, const SimStock& stock, sys_days day, const std::array<bool, 16>& chosen)
{
    const DayFigures d = FiguresOf(seed, stock, day);
    const ShareCounts shares = SharesOf(seed, stock);
    const double close = static_cast<double>(d.close) / 100.0;
    bool first = true;
    for (std::size_t column = 0; column < chosen.size(); ++column) {
        if (!chosen[column]) {
            continue;
        }
        if (!first) {
            out += ',';
        }
        first = false;
        switch (column) {
        case 0:
            AppendDate(out, day);
            break;
        case 1:
            // The code column drops the two-letter market prefix and is led by an apostrophe.
            out += '\'';
            out += std::string_view(stock.code).substr(2);
            break;
        case 2:
            // gbkName is already GBK and is appended as is; only the header goes through Gbk.
            out += stock.gbkName;
            break;
        case 3:
            AppendScaled(out, d.close, 2);
            break;
        case 4:
            AppendScaled(out, d.high, 2);
            break;
        case 5:
            AppendScaled(out, d.low, 2);
            break;
        case 6:
            AppendScaled(out, d.open, 2);
            break;
        case 7:
            AppendScaled(out, d.prevClose, 2);
            break;
        case 8:
            AppendScaled(out, d.close - d.prevClose, 2);
            break;
        case 9:
            // The change as a percent of prevClose, to four decimals.
            AppendFixed(out, static_cast<double>(d.close - d.prevClose) * 100.0 / static_cast<double>(d.prevClose), 4);
            break;
        case 10:
            // Turnover as a percent of tradable shares.
            AppendFixed(out, static_cast<double>(d.volume) * 100.0 / static_cast<double>(shares.tradable), 4);
            break;
        case 11:
            AppendInt(out, d.volume);
            break;
        case 12:
            AppendFixed(out, d.amount, 2);
            break;
        case 13:
        case 14:
            // Market caps are the close in yuan times total shares (13) or tradable shares (14);
            // indexes write "None".
            if (stock.isIndex) {
                out += "None";
            } else {
                AppendScientific(out, close * static_cast<double>(column == 13 ? shares.total : shares.tradable));
            }
            break;
        case 15: {
            // The service had no trade counts for older days and wrote "None".
            const std::chrono::year_month_day ymd { day };
            if (ymd.year() < std::chrono::year { 2019 }) {
                out += "None";
            } else {
                // The divisor depends only on seed and code (the index is the constant 1,000,003),
                // so each stock keeps one average trade size of 300-1499 shares on every day. For
                // example, a volume of 6,000,000 with divisor 1,200 gives 5,000 trades.
                const std::uint64_t h = Hash4(seed, HashText(stock.code), DayFiguresDraw, 1'000'003);
                AppendInt(out, std::max<std::int64_t>(1, d.volume / static_cast<std::int64_t>(300 + h % 1200)));
            }
            break;
        }
        default:
            break;
        }
    }
    out += "\r\n";
}

// The fixed texts of the trade-detail answer, converted to GBK once.
struct GbkTexts {
    std::string buy = Gbk("买盘");
    std::string sell = Gbk("卖盘");
    std::string neutral = Gbk("中性盘");
    std::string tradeHeader = Gbk("成交时间\t成交价\t价格变动\t成交量(手)\t成交额(元)\t性质\n");
    std::string noData = Gbk("<script>alert('当天没有数据');</script>");
};

const GbkTexts& Texts()
{
    // The function-local static builds the texts on first use; C++ initialises it once, even when
    // callers run concurrently.
    static const GbkTexts texts;
    return texts;
}

// Seconds since midnight as HH:MM:SS; 34200 gives 09:30:00.
void AppendClock(std::string& out, int seconds)
{
    char buffer[12];
    const int n
        = std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    out.append(buffer, static_cast<std::size_t>(n));
}

} // namespace

std::optional<sys_days> ParseDay(std::string_view text)
{
    // Both the ISO and the compact form are read; the result is the same calendar day as a
    // sys_days.
    const auto day = ReadCivilDate(text, kIsoDay | kCompactDay);
    if (!day) {
        return std::nullopt;
    }
    return sys_days { std::chrono::year { day->year } / static_cast<unsigned>(day->month)
        / static_cast<unsigned>(day->day) };
}

bool IsWeekday(sys_days day)
{
    const std::chrono::weekday wd { day };
    // Only Saturday and Sunday are excluded; holidays count as weekdays.
    return wd != std::chrono::Saturday && wd != std::chrono::Sunday;
}

const SimStock* StockFromMarketDigitCode(std::string_view code)
{
    // The leading digit picks the market: "0600036" becomes "sh600036" and "1000001" becomes
    // "sz000001". Any other length or leading digit gives nullptr.
    if (code.size() != 7 || (code[0] != '0' && code[0] != '1')) {
        return nullptr;
    }
    std::string full = code[0] == '0' ? "sh" : "sz";
    full += code.substr(1);
    return FindSimStock(full);
}

std::string DailyHistoryCsv(
    std::uint64_t seed, std::string_view code, std::string_view start, std::string_view end, std::string_view fields)
{
    // The header is built in UTF-8 and converted to GBK before any row is appended, because row
    // names are already GBK and must not be converted again.
    const std::array<bool, 16> chosen = ChosenColumns(fields);
    std::string header;
    for (std::size_t i = 0; i < kHistoryHeader.size(); ++i) {
        if (chosen[i]) {
            header += header.empty() ? "" : ",";
            header += kHistoryHeader[i];
        }
    }
    header += "\r\n";
    std::string out = Gbk(header);

    const SimStock* stock = StockFromMarketDigitCode(code);
    const auto first = ParseDay(start);
    const auto last = ParseDay(end);
    // Any bad input still returns the header, so the caller always gets a CSV.
    if (stock == nullptr || !first || !last) {
        return out;
    }
    // Rows run from the last day down to the first; a start after the end gives no rows.
    for (sys_days day = *last; day >= *first; day -= days { 1 }) {
        if (IsWeekday(day)) {
            AppendHistoryRow(out, seed, *stock, day, chosen);
        }
    }
    return out;
}

std::string TradeDetailText(std::uint64_t seed, std::string_view date, std::string_view symbol)
{
    const auto day = ParseDay(date);
    const SimStock* stock = FindSimStock(symbol);
    // The length check admits only "YYYY-MM-DD", though ParseDay also reads the compact form;
    // indexes never have trade details.
    if (!day || date.size() != 10 || !IsWeekday(*day) || stock == nullptr || stock->isIndex) {
        return Texts().noData;
    }
    const DayFigures figures = FiguresOf(seed, *stock, *day);
    const std::int64_t limitUp = PercentOf(figures.prevClose, 100 + LimitPercent(*stock));
    const std::int64_t limitDown = PercentOf(figures.prevClose, 100 - LimitPercent(*stock));
    // The XOR with the weekday index gives each day of a stock its own stream of trade draws.
    const std::uint64_t key = HashText(stock->code) ^ static_cast<std::uint64_t>(TradingIndex(*day));
    auto hash = [&](std::uint64_t n) { return Hash4(seed, key, TradeDraw, n); };

    // Times ascending: the 09:25 call auction, continuous trading in both sessions, the close.
    const int count = 40 + static_cast<int>(hash(0) % 21);
    // There are 40-60 trades. count - 2 times are drawn, so with the auction and the closing trade
    // added there are exactly count.
    std::vector<int> times;
    times.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count - 2; ++i) {
        // s covers four hours of trading. Values below 2 h map to 09:30-11:30, and the rest skip
        // the break to 13:00-15:00; s = 7200 gives 13:00:00.
        const int s = static_cast<int>(hash(1 + static_cast<std::uint64_t>(i)) % (4 * 3600));
        times.push_back(s < 2 * 3600 ? 9 * 3600 + 30 * 60 + s : 11 * 3600 + s);
    }
    // Sorting before the fixed times are added keeps the 09:25 auction first and the
    // 15:00:00-15:00:29 close last.
    std::sort(times.begin(), times.end());
    times.insert(times.begin(), 9 * 3600 + 25 * 60);
    times.push_back(15 * 3600 + static_cast<int>(hash(100) % 30));

    std::vector<std::string> lines;
    lines.reserve(times.size());
    // The price starts at the day's open, and the first trade, the auction, keeps a change of 0.
    std::int64_t price = figures.open;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const std::uint64_t h = hash(200 + i);
        // Each later trade moves -2 to +2 cents. A move past either limit is dropped, not clamped.
        std::int64_t change = i == 0 ? 0 : static_cast<std::int64_t>(h % 5) - 2;
        if (price + change > limitUp || price + change < limitDown) {
            change = 0;
        }
        price += change;
        // 1-2000 lots, drawn from bits above those used for the change.
        const std::int64_t lots = 1 + static_cast<std::int64_t>((h >> 8) % 2000);
        std::string line;
        AppendClock(line, times[i]);
        line += '\t';
        AppendScaled(line, price, 2);
        line += '\t';
        if (change == 0) {
            line += "--";
        } else {
            AppendScaled(line, change, 2);
        }
        line += '\t';
        AppendInt(line, lots);
        line += '\t';
        AppendInt(line, price * lots); // cents * lots * 100 shares / 100 = yuan
        line += '\t';
        // Rising trades are buyer-initiated and falling ones seller-initiated; a flat trade picks
        // any of the three from another slice of the hash.
        const std::uint64_t side = change > 0 ? 0 : change < 0 ? 1 : (h >> 24) % 3;
        line += side == 0 ? Texts().buy : side == 1 ? Texts().sell : Texts().neutral;
        line += '\n';
        lines.push_back(std::move(line));
    }
    std::string out = Texts().tradeHeader;
    // Lines are built oldest first and written in reverse, so the answer starts with the close.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        out += *it;
    }
    return out;
}

} // namespace tolvanik::sim
