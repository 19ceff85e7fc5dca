/*
 * Answers the simulated trade-detail service. For a code it takes the latest session on or before
 * today and parses that day's trades from the alternative service's tab-separated text. It then
 * serves them either as a list of page time ranges or as one page of slash-separated records; both
 * answers use kDetailRecordsPerPage, so their page numbering agrees.
 */
#include "DetailFeed.h"

#include "HistoryFeed.h"
#include "SimSupport.h"

#include "calendar/DescribeDay.h"

#include <charconv>
#include <chrono>
#include <vector>

namespace tolvanik::sim {

namespace {

struct Record {
    std::string time, price, change, lots, amount;
    // B for a buy, S for a sell, and M for anything else, including an unrecognised side label.
    char side = 'M';
};

// Always returns at least one part: empty text gives one empty part, and a trailing separator
// gives an empty last part. The parts are views into text's buffer, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

// The same trades as the alternative service's text for that day, ascending in time.
std::vector<Record> SessionRecords(std::uint64_t seed, std::string_view code, const CivilDate& day)
{
    static const std::string buy = Gbk("买盘");
    static const std::string sell = Gbk("卖盘");
    const std::string text = TradeDetailText(seed, FormatCivilDate(day), code);
    std::vector<std::string_view> lines = Split(text, '\n');
    std::vector<Record> records;
    for (std::size_t i = lines.size(); i-- > 1;) {
        const std::vector<std::string_view> f = Split(lines[i], '\t');
        if (f.size() < 6)
            continue;
        // A change of "--" is stored as "0.00".
        Record r { std::string(f[0]), std::string(f[1]), f[2] == "--" ? "0.00" : std::string(f[2]), std::string(f[3]),
            std::string(f[4]) };
        r.side = f[5] == buy ? 'B' : f[5] == sell ? 'S' : 'M';
        records.push_back(std::move(r));
    }
    return records;
}

std::string DayNumber(const CivilDate& day)
{
    char text[16];
    // Eight digits with no separators: the year padded to four, the month and day to two each.
    std::snprintf(text, sizeof text, "%04d%02d%02d", day.year, day.month, day.day);
    return text;
}

} // namespace

CivilDate LatestDetailSession(const CivilDate& today)
{
    CivilDate day = today;
    // Steps back one day at a time while DescribeDay gives a value, for at most 400 steps; today
    // itself is returned when DescribeDay gives none for it.
    for (int i = 0; i < 400 && DescribeDay(day); ++i)
        day = AddDays(day, -1);
    return day;
}

CivilDate BeijingToday()
{
    using namespace std::chrono;
    // Adding eight hours before flooring to whole days makes the date turn over at midnight UTC+8,
    // whatever the machine's time zone.
    const year_month_day ymd { floor<days>(system_clock::now() + hours { 8 }) };
    return { static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
        static_cast<int>(static_cast<unsigned>(ymd.day())) };
}

std::string DetailFeedAnswer(
    std::uint64_t seed, std::string_view action, std::string_view code, std::string_view page, const CivilDate& today)
{
    const CivilDate session = LatestDetailSession(today);
    const std::vector<Record> records = SessionRecords(seed, code, session);
    const std::size_t perPage = kDetailRecordsPerPage;
    if (action == "all") {
        std::string out = "v_detail_time_" + std::string(code) + "=[" + DayNumber(session) + ",\"";
        // One first~last time range per page, joined by "|". With 250 records and 100 per page
        // this gives three ranges, the last spanning records 200 to 249; no records give an empty
        // quoted string.
        for (std::size_t first = 0; first < records.size(); first += perPage) {
            const std::size_t last = std::min(records.size(), first + perPage) - 1;
            out += (first == 0 ? "" : "|") + records[first].time + "~" + records[last].time;
        }
        return out + "\"];\n";
    }
    int number = 0;
    const auto [end, ec] = std::from_chars(page.data(), page.data() + page.size(), number);
    // A page that is not a whole non-negative number, or that does not fit an int, falls back to
    // page 0.
    if (ec != std::errc {} || end != page.data() + page.size() || number < 0)
        number = 0;
    std::string out = "v_detail_data_" + std::string(code) + "=[" + std::to_string(number) + ",\"";
    const std::size_t first = static_cast<std::size_t>(number) * perPage;
    // A page past the end yields an empty record list. Each record is numbered by its index in the
    // whole session, not within its page, so page 1 starts at perPage.
    for (std::size_t i = first; i < records.size() && i < first + perPage; ++i) {
        const Record& r = records[i];
        out += (i == first ? "" : "|") + std::to_string(i) + "/" + r.time + "/" + r.price + "/" + r.change + "/"
            + r.lots + "/" + r.amount + "/" + r.side;
    }
    return out + "\"];\n";
}

} // namespace tolvanik::sim
