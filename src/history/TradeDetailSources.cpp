/*
 * Provides two ways to fetch one day of trade details. ServiceTradeDetailSource downloads a
 * workbook or a tab-separated text per day into a temporary file and parses it.
 * LiveTradeDetailSource pages through a provider that serves only the one day named in its page
 * index. Both get HTTP clients from a HttpClientFactory, wait through a Pause between tries, and
 * report in a TradeDayFetch. MakeTradeDetailSource picks the service source when a history or
 * trades address is configured, and the live source otherwise.
 */
#include "history/TradeDetailSources.h"

#include "history/SpreadsheetReader.h"
#include "quotes/ServiceConfig.h"
#include "quotes/TextEncoding.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#ifndef TOLVANIK_DEFAULT_DETAIL_URL
// Used when the build defines no other default; DetailServiceUrl lets the environment override it.
#define TOLVANIK_DEFAULT_DETAIL_URL "http://stock.gtimg.cn"
#endif

namespace tolvanik {

namespace {

// This spacing applies between download tries. In fetchDay two retry loops nest, so one day may
// make up to kDayTries × kDownloadTries = 12 requests.
constexpr std::chrono::milliseconds kTryGap { 5 };
constexpr int kDownloadTries = 4;
constexpr int kDayTries = 3;
constexpr int kLiveTries = 3;

// Each call of the returned factory makes a new curl client with the cancel flag set in its
// options.
HttpClientFactory DefaultFactory(const std::atomic<bool>* cancel = nullptr)
{
    return [cancel] {
        HttpOptions options;
        options.cancel = cancel;
        return std::unique_ptr<HttpClient>(std::make_unique<CurlHttpClient>(options));
    };
}

void RemoveQuietly(const std::filesystem::path& file)
{
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

// Codes go into addresses: letters and digits only.
bool IsPlainCode(const std::string& code)
{
    // Example: sh600000 passes; sh 600, sh-600 and two-character codes fail.
    return code.size() >= 3
        && std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

std::string TwoDigits(int value)
{
    char text[8];
    // %02d pads single digits, so 6 gives "06".
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

std::string WithoutTrailingSlash(std::string url)
{
    // Example: base// becomes base, so paths appended with a leading slash never double it.
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

// The text between the first '[' and the closing "]": a number, a comma, a quoted string.
bool SplitBracketed(std::string_view body, long long& number, std::string_view& quoted)
{
    // Example: x=[20150611,"a|b|c"] gives number 20150611 and quoted a|b|c. The number must be
    // plain digits directly after '[', and the quoted text ends at the next quote.
    const std::size_t open = body.find('[');
    if (open == std::string_view::npos)
        return false;
    const std::size_t comma = body.find(',', open);
    if (comma == std::string_view::npos)
        return false;
    const std::string_view digits = body.substr(open + 1, comma - open - 1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    number = std::atoll(std::string(digits).c_str());
    const std::size_t first = body.find('"', comma);
    if (first == std::string_view::npos)
        return false;
    const std::size_t last = body.find('"', first + 1);
    if (last == std::string_view::npos)
        return false;
    quoted = body.substr(first + 1, last - first - 1);
    return true;
}

// Every separator yields a part: "a/b/" gives a, b and an empty part, and an empty text gives one
// empty part.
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

std::string SideText(std::string_view side)
{
    if (side == "B")
        return "买盘";
    if (side == "S")
        return "卖盘";
    if (side == "M")
        return "中性盘";
    // Side letters other than B, S and M pass through unchanged.
    return std::string(side);
}

} // namespace

bool LooksLikeWorkbook(std::string_view body) { return HasWorkbookSignature(body); }

// Refuses a body shorter than 20 bytes, or one whose first non-space text opens with a <script tag
// in any letter case; the length is measured before trimming.
bool LooksLikeTradeText(std::string_view body)
{
    std::string_view trimmed = body;
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front())))
        trimmed.remove_prefix(1);
    return body.size() >= 20 && !AsciiLower(trimmed.substr(0, 7)).starts_with("<script");
}

bool DownloadToFile(const std::string& url, const std::filesystem::path& file, const HttpClientFactory& makeClient,
    const std::function<bool(std::string_view)>& check, const Pause& pause)
{
    // A null factory falls back to a default client without a cancel flag.
    std::unique_ptr<HttpClient> client = makeClient ? makeClient() : DefaultFactory()();
    for (int attempt = 0; attempt < kDownloadTries; ++attempt) {
        if (attempt > 0 && pause)
            pause(kTryGap);
        HttpResult answer = client->get(url);
        // A body that fails check counts as a failed try, like a transport error.
        if (answer.ok && (!check || check(answer.body))) {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(answer.body.data(), static_cast<std::streamsize>(answer.body.size()));
            out.close();
            // Only a complete write counts; a failed write also falls through to the cleanup.
            if (out)
                return true;
        }
        // Nothing of a failed try stays for the next one to be mistaken for.
        RemoveQuietly(file);
        client->disconnect();
    }
    return false;
}

ServiceTradeDetailSource::ServiceTradeDetailSource(std::string historyUrl, std::string tradesUrl,
    TradeDetailFolders folders, HttpClientFactory makeClient, Pause pause)
    : m_historyUrl(WithoutTrailingSlash(std::move(historyUrl)))
    , m_tradesUrl(WithoutTrailingSlash(std::move(tradesUrl)))
    , m_folders(std::move(folders))
    , m_makeClient(makeClient ? std::move(makeClient) : DefaultFactory())
    , m_pause(std::move(pause))
{
}

std::string ServiceTradeDetailSource::urlFor(
    const std::string& code, const CivilDate& day, const CivilDate& today, bool& spreadsheet) const
{
    // Days in today's month come as workbooks from the history address, and older days as text
    // from the trades address.
    spreadsheet = day.year == today.year && day.month == today.month;
    if (spreadsheet) {
        // Example: sh600000 on 2015-06-11 gives <history>/cjmx/2015/20150611/0600000.xls. A code
        // without sh gets 1 instead of 0, and substr(2, 6) takes up to six characters after the
        // first two.
        const char digit = code.find("sh") != std::string::npos ? '0' : '1';
        const std::string number = code.size() > 2 ? code.substr(2, 6) : std::string();
        const std::string year = std::to_string(day.year);
        return m_historyUrl + "/cjmx/" + year + "/" + year + TwoDigits(day.month) + TwoDigits(day.day) + "/" + digit
            + number + ".xls";
    }
    // Example: sh600000 on 2015-05-20 gives <trades>/downxls.php?date=2015-05-20&symbol=sh600000.
    return m_tradesUrl + "/downxls.php?date=" + FormatCivilDate(day) + "&symbol=" + code;
}

TradeDayFetch ServiceTradeDetailSource::fetchDay(const std::string& code, const CivilDate& day, const CivilDate& today)
{
    TradeDayFetch fetch;
    bool spreadsheet = false;
    // kind is set from the address choice before the checks below, so even an early failure
    // reports which form was meant.
    const std::string url = urlFor(code, day, today, spreadsheet);
    fetch.kind = spreadsheet ? "spreadsheet" : "text";
    if (!IsPlainCode(code)) {
        fetch.note = "not a stock code";
        return fetch;
    }
    if ((spreadsheet ? m_historyUrl : m_tradesUrl).empty()) {
        fetch.note = "no service address";
        return fetch;
    }
    // The file is created empty here and removed on every later path, after a failed download as
    // well as after parsing.
    const std::filesystem::path file = MakeTempFileName(m_folders.temp, spreadsheet ? ".xls" : ".txt");
    // Both checks have the same signature, so the ternary yields one function pointer.
    const auto check = spreadsheet ? LooksLikeWorkbook : LooksLikeTradeText;
    bool downloaded = false;
    for (int attempt = 0; attempt < kDayTries && !downloaded; ++attempt) {
        if (attempt > 0 && m_pause)
            m_pause(kTryGap);
        // Each of these tries is itself a DownloadToFile loop of kDownloadTries requests.
        downloaded = DownloadToFile(url, file, m_makeClient, check, m_pause);
    }
    if (!downloaded) {
        RemoveQuietly(file);
        fetch.note = "download failed";
        return fetch;
    }
    if (spreadsheet) {
        // The copy is for the user; the trades are read from the download itself.
        if (!SaveSpreadsheetAsCsv(file, m_folders.csv))
            fetch.note = "CSV copy not written";
        // The sheet is read again for the trades. A failed CSV copy only leaves a note, and the
        // day still counts as fetched when this read succeeds.
        std::optional<std::vector<TradeDetailRow>> rows = ImportTradeDetailSheet(file);
        RemoveQuietly(file);
        if (!rows) {
            fetch.note = "not a readable workbook";
            return fetch;
        }
        fetch.rows = std::move(*rows);
    } else {
        std::ifstream in(file, std::ios::binary);
        const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        RemoveQuietly(file);
        // The downloaded bytes pass through GbkToUtf8 before being split into lines.
        fetch.rows = ImportTradeDetailText(GbkToUtf8(body));
    }
    fetch.outcome = TradeDayOutcome::Fetched;
    return fetch;
}

std::optional<DetailIndex> ParseDetailIndex(std::string_view body)
{
    long long number = 0;
    std::string_view ranges;
    if (!SplitBracketed(body, number, ranges))
        return std::nullopt;
    // The number is read as yyyymmdd: 20150611 gives year 2015, month 6, day 11. A date
    // IsValidCivilDate refuses, such as 20151340, gives nullopt.
    const CivilDate day { static_cast<int>(number / 10000), static_cast<int>(number / 100 % 100),
        static_cast<int>(number % 100) };
    if (!IsValidCivilDate(day))
        return std::nullopt;
    DetailIndex index;
    index.day = day;
    // Pages are the '|'-separated ranges: a|b|c gives 3, and empty text gives 0.
    index.pages = ranges.empty() ? 0 : static_cast<int>(std::count(ranges.begin(), ranges.end(), '|')) + 1;
    return index;
}

std::optional<DetailPage> ParseDetailPage(std::string_view body)
{
    long long number = 0;
    std::string_view records;
    if (!SplitBracketed(body, number, records))
        return std::nullopt;
    DetailPage page;
    page.number = static_cast<int>(number);
    // The raw record text is kept so fetchDay can spot a page the provider repeats.
    page.records = std::string(records);
    if (records.empty())
        return page;
    for (std::string_view record : Split(records, '|')) {
        // Example: record 0/09:30:01/10.61/0.01/12/12732/B gives time 09:30:01, price 10.61,
        // change 0.01, volume 12, amount 12732 and side 买盘; field 0 is skipped.
        const std::vector<std::string_view> f = Split(record, '/');
        if (f.size() < 7)
            continue; // a torn record; the others still stand
        page.rows.push_back({ std::string(f[1]), std::string(f[2]), std::string(f[3]), std::string(f[4]),
            std::string(f[5]), SideText(f[6]) });
    }
    return page;
}

LiveTradeDetailSource::LiveTradeDetailSource(std::string baseUrl, HttpClientFactory makeClient, Pause pause)
    : m_baseUrl(WithoutTrailingSlash(std::move(baseUrl)))
    , m_makeClient(makeClient ? std::move(makeClient) : DefaultFactory())
    , m_pause(std::move(pause))
{
}

std::optional<std::string> LiveTradeDetailSource::request(const std::string& url)
{
    // The client is made on first use and kept for every later request of this source.
    if (!m_client)
        m_client = m_makeClient();
    for (int attempt = 0; attempt < kLiveTries; ++attempt) {
        // The provider answers bursts with empty bodies: one request at a time, spaced out, and
        // longer waits after each empty answer.
        auto gap = kRequestGap * (1 << attempt);
        // The required gap doubles per try: kRequestGap, then twice it, then four times it. Only
        // the part of the gap not yet passed since the last request is waited.
        if (m_lastRequest) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - *m_lastRequest);
            if (elapsed < gap && m_pause)
                m_pause(gap - elapsed);
        }
        HttpResult answer = m_client->get(url);
        // The time is taken after every answer, good or empty, so the next request waits from it.
        m_lastRequest = std::chrono::steady_clock::now();
        if (answer.ok && !answer.body.empty())
            return std::move(answer.body);
        m_client->disconnect();
    }
    return std::nullopt;
}

bool LiveTradeDetailSource::loadSession(const std::string& code)
{
    // One index request per code: its result, failure included, is cached until another code is
    // asked for.
    if (m_sessionLoaded && m_sessionCode == code)
        return m_index.has_value();
    m_sessionLoaded = true;
    m_sessionCode = code;
    m_index.reset();
    m_sessionError.clear();
    const std::optional<std::string> body = request(m_baseUrl + "/data/index.php?appn=detail&action=all&c=" + code);
    if (!body) {
        m_sessionError = "no answer for the page index";
        return false;
    }
    m_index = ParseDetailIndex(*body);
    if (!m_index)
        m_sessionError = "not a page index";
    return m_index.has_value();
}

TradeDayFetch LiveTradeDetailSource::fetchDay(const std::string& code, const CivilDate& day, const CivilDate&)
{
    TradeDayFetch fetch;
    fetch.kind = "live";
    if (!IsPlainCode(code)) {
        fetch.note = "not a stock code";
        return fetch;
    }
    if (!loadSession(code)) {
        fetch.note = m_sessionError;
        return fetch;
    }
    // The index names a single day. Any other day is NoSource with no kind, which
    // ImportTradeDetailDay may turn into KeptStored.
    if (day != m_index->day) {
        fetch.outcome = TradeDayOutcome::NoSource;
        fetch.kind.clear();
        return fetch;
    }
    std::string previous;
    // Pages are requested from 0 until an empty page, a page repeating the previous one, or
    // kPageLimit pages.
    for (int number = 0; number < kPageLimit; ++number) {
        const std::optional<std::string> body
            = request(m_baseUrl + "/data/index.php?appn=detail&action=data&c=" + code + "&p=" + std::to_string(number));
        if (!body) {
            // A failing page drops the rows of the earlier pages, so a day is never stored in
            // part.
            fetch.rows.clear();
            fetch.note = "no answer for page " + std::to_string(number);
            return fetch;
        }
        std::optional<DetailPage> page = ParseDetailPage(*body);
        if (!page) {
            fetch.rows.clear();
            fetch.note = "page " + std::to_string(number) + " is not a detail page";
            return fetch;
        }
        if (page->records.empty() || page->records == previous)
            break;
        previous = std::move(page->records);
        std::move(page->rows.begin(), page->rows.end(), std::back_inserter(fetch.rows));
    }
    fetch.outcome = TradeDayOutcome::Fetched;
    return fetch;
}

std::string DetailServiceUrl()
{
    // The environment variable, when set, replaces the built-in default.
    const char* value = std::getenv("TOLVANIK_DETAIL_URL");
    return WithoutTrailingSlash(value != nullptr ? value : TOLVANIK_DEFAULT_DETAIL_URL);
}

std::unique_ptr<TradeDetailSource> MakeTradeDetailSource(
    const TradeDetailFolders& folders, const std::atomic<bool>* cancel)
{
    const std::string history = HistoryServiceUrl();
    const std::string trades = TradesServiceUrl();
    // The live source is used only when neither the history nor the trades address is set.
    // Otherwise the service source gets both addresses and reports no service address for a day
    // whose address is empty.
    if (history.empty() && trades.empty())
        return std::make_unique<LiveTradeDetailSource>(DetailServiceUrl(), DefaultFactory(cancel));
    return std::make_unique<ServiceTradeDetailSource>(history, trades, folders, DefaultFactory(cancel));
}

} // namespace tolvanik
