/*
 * Asks the live daily-bar service for a stock's bars and turns its JSON into DayRows. fetchDays
 * widens the range by kKlineLeadDays, builds the URL with KlineRequestUrl, sends it through
 * PoliteGet and hands the body to ReadDailyBars. It asks the fallback endpoint once when the first
 * answer was not read. ReadDailyBars walks the bars in order and carries the last close forward,
 * so each day in range gets its previous close, change and change percent; it also scales volume
 * and amount to shares and CNY.
 */
#include "history/KlineHistorySource.h"

#include "store/Number.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tolvanik {

namespace {

using Json = nlohmann::json;

// The provider cuts larger counts to this.
constexpr int kMostBars = 640;

// Bars give figures as text ("40.670"); a number is taken as well.
std::optional<double> numberIn(const Json& bar, std::size_t index)
{
    // A short bar of six cells has no turnover or amount, and those figures then stay empty.
    if (index >= bar.size())
        return std::nullopt;
    const Json& cell = bar[index];
    if (cell.is_string())
        return ParseDecimal(cell.get_ref<const std::string&>());
    if (cell.is_number())
        return cell.get<double>();
    return std::nullopt;
}

// Products and differences in 15 significant digits, as a person would have written them.
double tidy(double value) { return ParseDecimal(FormatGeneral15(value)).value_or(value); }

// Scaling goes through tidy, so 1234.56 lots times 100 gives 123456 rather than a value with
// binary noise.
std::optional<double> times(std::optional<double> value, double factor)
{
    if (!value)
        return std::nullopt;
    return tidy(*value * factor);
}

bool countsVolumeInShares(const std::string& code) { return code.starts_with("sh688") || code.starts_with("sh689"); }

} // namespace

std::string KlineRequestUrl(
    const std::string& endpoint, const std::string& code, const CivilDate& from, const CivilDate& to)
{
    // The dates come from FormatCivilDate and are followed by the count kMostBars; the parameter
    // ends with a trailing comma.
    return endpoint + "?param=" + code + ",day," + FormatCivilDate(from) + "," + FormatCivilDate(to) + ","
        + std::to_string(kMostBars) + ",";
}

DailyHistoryAnswer ReadDailyBars(
    std::string_view json, const std::string& code, const CivilDate& start, const CivilDate& end)
{
    DailyHistoryAnswer answer;
    // Parses with exceptions off, so malformed JSON gives a discarded value instead of throwing.
    const Json doc = Json::parse(json.begin(), json.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        answer.failure = json.empty() ? "日线数据为空" : "日线数据无法识别（不是 JSON）";
        return answer;
    }
    // Only a numeric, nonzero code is an error. The message is msg when msg is a string; otherwise
    // it is the code itself as JSON text.
    if (const auto status = doc.find("code"); status != doc.end() && status->is_number() && *status != 0) {
        const auto msg = doc.find("msg");
        answer.failure
            = "日线数据服务报错：" + (msg != doc.end() && msg->is_string() ? msg->get<std::string>() : status->dump());
        return answer;
    }
    const Json* stock = nullptr;
    if (const auto data = doc.find("data"); data != doc.end() && data->is_object()) {
        // The stock's entry is looked up under exactly the code asked for; any other shape leaves
        // stock null and fails the answer.
        if (const auto it = data->find(code); it != data->end() && it->is_object())
            stock = &*it;
    }
    if (!stock) {
        answer.failure = "日线数据中没有 " + code;
        return answer;
    }
    // From here the answer is read, even if it ends with no days.
    answer.read = true;
    const Json* bars = nullptr;
    // "day" is taken before "qfqday" when both are arrays.
    for (const char* key : { "day", "qfqday" }) {
        if (const auto it = stock->find(key); it != stock->end() && it->is_array()) {
            bars = &*it;
            break;
        }
    }
    if (!bars)
        return answer; // a stock without bars, such as one listed today

    const double volumeFactor = countsVolumeInShares(code) ? 1.0 : 100.0;
    // The close of the last bar that had one, including bars before start.
    std::optional<double> closeBefore;
    for (const Json& bar : *bars) {
        const auto day = bar.is_array() && !bar.empty() && bar[0].is_string()
            ? ParseCivilDate(bar[0].get_ref<const std::string&>())
            : std::nullopt;
        if (!day) {
            ++answer.skippedLines;
            continue;
        }
        const auto close = numberIn(bar, 2);
        // The previous close is taken before this bar's close replaces it. A bar without a close
        // leaves closeBefore at the earlier close, so the next day's previous close reaches back
        // over that bar.
        const std::optional<double> previousClose = closeBefore;
        if (close)
            closeBefore = close;
        // Bars outside start..end are dropped without being counted as skipped; those before start
        // have still updated closeBefore above.
        if (*day < start || *day > end)
            continue;
        const auto high = numberIn(bar, 3);
        const auto low = numberIn(bar, 4);
        // A bar skipped here for its high or low has already passed its close on to the next day.
        if (!high || !low) {
            ++answer.skippedLines;
            continue;
        }
        DayRow row;
        row.day = FormatCivilDate(*day);
        row.open = numberIn(bar, 1);
        row.close = close;
        row.high = *high;
        row.low = *low;
        row.volume = times(numberIn(bar, 5), volumeFactor);
        row.turnoverRate = numberIn(bar, 7);
        // Amount comes in units of 10,000 CNY, so 12.5 becomes 125000.
        row.amount = times(numberIn(bar, 8), 10000.0);
        row.previousClose = previousClose;
        if (close && previousClose) {
            row.change = DecimalDifference(*close, *previousClose);
            if (*previousClose != 0)
                row.changePercent = std::round((*close - *previousClose) / *previousClose * 1e6) / 1e4;
        }
        row.range = DecimalDifference(*high, *low);
        answer.days.push_back(std::move(row));
    }
    return answer;
}

KlineHistorySource::KlineHistorySource(
    HttpClient& client, std::string baseUrl, std::string fallbackEndpoint, PolitePacing pacing)
    : m_client(&client)
    , m_baseUrl(std::move(baseUrl))
    , m_fallbackEndpoint(std::move(fallbackEndpoint))
    , m_pacing(std::move(pacing))
{
}

// m_ownClient is declared before m_client, so it is built first and m_client can point at it; the
// pacing keeps its defaults.
KlineHistorySource::KlineHistorySource(
    std::string baseUrl, std::string fallbackEndpoint, const std::atomic<bool>* cancel)
    : m_ownClient(
        std::make_unique<CurlHttpClient>(HttpOptions { .totalTimeout = std::chrono::seconds(30), .cancel = cancel }))
    , m_client(m_ownClient.get())
    , m_baseUrl(std::move(baseUrl))
    , m_fallbackEndpoint(std::move(fallbackEndpoint))
{
}

KlineHistorySource::~KlineHistorySource() = default;

DailyHistoryAnswer KlineHistorySource::fetchDays(const std::string& code, const CivilDate& start, const CivilDate& end)
{
    // Bars are asked from kKlineLeadDays before start, so the first day in range has a close
    // before it; ReadDailyBars still filters to start..end.
    const CivilDate from = AddDays(start, -kKlineLeadDays);
    auto ask = [&](const std::string& endpoint) {
        const HttpResult r = PoliteGet(*m_client, KlineRequestUrl(endpoint, code, from, end), m_pacing);
        if (!r.ok) {
            DailyHistoryAnswer failed;
            failed.failure = "没有取到日线数据：" + r.error;
            return failed;
        }
        return ReadDailyBars(r.body, code, start, end);
    };
    DailyHistoryAnswer answer = ask(m_baseUrl + std::string(kKlinePath));
    // The fallback is asked only after an unread first answer, and its answer is returned only
    // when read; otherwise the first answer's failure is kept.
    if (!answer.read && !m_fallbackEndpoint.empty()) {
        DailyHistoryAnswer second = ask(m_fallbackEndpoint);
        if (second.read)
            return second;
    }
    return answer;
}

} // namespace tolvanik
