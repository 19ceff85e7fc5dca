/*
 * Builds the URL of the daily-history CSV service, fetches it through a Fetcher and turns the
 * answer into DayRows. CsvHistorySource::fetchDays chains these steps: FetchDailyHistory downloads
 * the text, and an empty text becomes a failure. ReadDailyHistoryText then cuts the text at the
 * header marker with TextFromMarker, skips the rest of the header line and splits each later line
 * into comma-separated fields. A line counts only when its day, high and low parse; any other
 * figure that does not parse is kept as an empty optional.
 */
#include "history/CsvHistorySource.h"

#include "quotes/FieldExtraction.h"
#include "quotes/TextEncoding.h"
#include "store/Database.h"
#include "store/Number.h"

#include <cstdio>

namespace tolvanik {

namespace {

constexpr std::string_view kHeaderMarker = "笔数";

// Lines split at CR, LF or CRLF; empty lines are dropped.
template <typename Visit> void forEachLine(std::string_view text, Visit visit)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > begin)
            visit(text.substr(begin, end - begin));
        // end + 1 skips a single separator; for a CRLF the LF then starts an empty piece, which
        // the end > begin check drops.
        begin = end + 1;
    }
}

} // namespace

// "sh" anywhere in the code picks "0", not only as a prefix: "sh600036" gives "0", and a code
// without "sh" gives "1".
std::string MarketDigit(std::string_view code) { return code.find("sh") != std::string_view::npos ? "0" : "1"; }

// "sh600036" gives "600036"; a code of two characters or fewer gives an empty number.
std::string SecurityNumber(std::string_view code) { return std::string(code.size() > 2 ? code.substr(2, 6) : ""); }

std::string FormatYyyymmdd(const CivilDate& date)
{
    char buf[16];
    // %02d pads month and day to two digits, so month 4 and day 7 become "04" and "07"; the year
    // is printed as it is.
    std::snprintf(buf, sizeof buf, "%d%02d%02d", date.year, date.month, date.day);
    return buf;
}

std::string DailyHistoryUrl(
    const std::string& baseUrl, const std::string& code, const CivilDate& start, const CivilDate& end)
{
    return baseUrl + "/service/chddata.html?code=" + MarketDigit(code) + SecurityNumber(code)
        + "&start=" + FormatYyyymmdd(start) + "&end=" + FormatYyyymmdd(end);
}

FetchOutcome FetchDailyHistory(
    Fetcher& fetcher, const std::string& baseUrl, const std::string& code, const CivilDate& start, const CivilDate& end)
{
    return fetcher.FetchTextDetailed(DailyHistoryUrl(baseUrl, code, start, end), 2);
}

std::string TextFromMarker(std::string_view text, std::string_view marker)
{
    if (text.empty())
        return {};
    // The marker is searched in its lower-cased form, as the fetched text comes lower-cased; a
    // marker without A-Z letters is searched unchanged.
    const std::size_t at = text.find(AsciiLower(marker));
    if (at == std::string_view::npos)
        return {};
    // The last character, not the last byte: a text may end inside a multi-byte character's place.
    std::size_t last = text.size() - 1;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte of the last character,
    // which substr then leaves out; the loop never goes back past the marker's start.
    while (last > at && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80)
        --last;
    return std::string(text.substr(at, last - at));
}

DailyHistoryAnswer ReadDailyHistoryText(std::string_view text)
{
    DailyHistoryAnswer answer;
    // Without the marker nothing is read: read stays false, and failure tells an empty text from
    // an unrecognised one.
    if (text.find(kHeaderMarker) == std::string_view::npos) {
        answer.failure = text.empty() ? "日线数据为空" : "日线数据无法识别（没有“笔数”表头）";
        return answer;
    }
    // From here the answer counts as read, even when no day line follows.
    answer.read = true;
    const std::string rest = TextFromMarker(text, kHeaderMarker);
    bool header = true;
    FieldSplitter fields;
    forEachLine(rest, [&](std::string_view line) {
        if (header) {
            header = false; // the rest of the header line
            return;
        }
        // Field 1 is the day, 4 the close, 5 the high, 6 the low and 7 the open; 8 to 13 hold
        // previous close, change, change %, turnover, volume and amount.
        fields.reset(line, ',', 13);
        const auto day = NormalizeDay(fields.field(1));
        const auto high = ParseDecimal(fields.field(5));
        const auto low = ParseDecimal(fields.field(6));
        // Only day, high and low are required; a line missing any of them is counted as skipped
        // and does not fail the answer.
        if (!day || !high || !low) {
            ++answer.skippedLines;
            return;
        }
        DayRow row;
        row.day = *day;
        row.close = ParseDecimal(fields.field(4));
        row.high = *high;
        row.low = *low;
        row.open = ParseDecimal(fields.field(7));
        row.previousClose = ParseDecimal(fields.field(8));
        row.change = ParseDecimal(fields.field(9));
        row.changePercent = ParseDecimal(fields.field(10));
        row.turnoverRate = ParseDecimal(fields.field(11));
        row.volume = ParseDecimal(fields.field(12));
        row.amount = ParseDecimal(fields.field(13));
        // range is derived rather than read, through DecimalDifference, so it is free of binary
        // noise.
        row.range = DecimalDifference(*high, *low);
        answer.days.push_back(std::move(row));
    });
    return answer;
}

CsvHistorySource::CsvHistorySource(Fetcher& fetcher, std::string baseUrl)
    : m_fetcher(fetcher)
    , m_baseUrl(std::move(baseUrl))
{
}

DailyHistoryAnswer CsvHistorySource::fetchDays(const std::string& code, const CivilDate& start, const CivilDate& end)
{
    const FetchOutcome outcome = FetchDailyHistory(m_fetcher, m_baseUrl, code, start, end);
    // An empty text is a failure even when the fetch reported no error; the message then falls
    // back to a fixed text.
    if (outcome.text.empty()) {
        DailyHistoryAnswer answer;
        answer.failure = "没有取到日线数据：" + (outcome.lastError.empty() ? std::string("无回答") : outcome.lastError);
        return answer;
    }
    return ReadDailyHistoryText(outcome.text);
}

} // namespace tolvanik
