/*
 * Starts an in-process simulated quote server and checks its HTTP answers through libcurl,
 * covering live quotes, daily history, trade sheets and injected faults. Get fetches a URL,
 * GbkToUtf8 decodes the body, Lines and Split cut it up, QuoteFields checks the `v_<code>="…";`
 * frame, and Cents compares prices in whole cents so rounding in the text cannot cause false
 * mismatches. The fixture gives each test its own market, seeded with 42 and started in SetUp.
 * Fault tests queue one fault and then require the next request to be answered normally again. The
 * demo tests skip HTTP and drive QuoteBook directly, and one of them also checks the alert prices
 * stored in a demo database built from a market.
 */
#include "SimulatedMarket.h"

#include "DemoDatabase.h"
#include "QuoteBook.h"
#include "SimStocks.h"
#include "quotes/TextEncoding.h"
#include "store/Database.h"
#include "support/TempDir.h"

#include <curl/curl.h>
#include <freexl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace tolvanik::sim {
namespace {

// Outcome of one request: code reports transport failures such as a body cut short, status holds
// the HTTP code, and the checks look at whichever the case under test affects.
struct Reply {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

// libcurl write callback; returning the full size*count tells curl every byte was taken, and a
// smaller return would make it abort the transfer.
std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Each call creates and frees its own handle, so requests share no connection state, and a failure
// shows up in reply.code rather than as an exception.
Reply Get(const std::string& url)
{
    Reply reply;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    reply.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_cleanup(curl);
    return reply;
}

// Keeps empty parts: "a~~b" split on '~' gives "a", "", "b", a trailing separator yields a
// trailing empty part, and empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find(separator, begin)) != std::string::npos; begin = end + 1) {
        parts.push_back(text.substr(begin, end - begin));
    }
    parts.push_back(text.substr(begin));
    return parts;
}

// Lines without the break at the very end.
std::vector<std::string> Lines(const std::string& body, const char* lineEnd = "\n")
{
    // Unlike Split, the empty tail after the last break is dropped, but empty lines between breaks
    // stay: "a\n\nb\n" gives "a", "", "b". The EmptyLineBetween case relies on that middle empty
    // entry.
    std::vector<std::string> lines;
    const std::string end = lineEnd;
    std::size_t begin = 0;
    for (std::size_t pos; (pos = body.find(end, begin)) != std::string::npos; begin = pos + end.size()) {
        lines.push_back(body.substr(begin, pos - begin));
    }
    if (begin < body.size()) {
        lines.push_back(body.substr(begin));
    }
    return lines;
}

// The ~-separated fields of `v_<code>="…";`, empty when the line is not one.
std::vector<std::string> QuoteFields(const std::string& line, const std::string& code)
{
    const std::string head = "v_" + code + "=\"";
    // The rfind(head, 0) call is a prefix test. The size check runs before substr, so a line
    // shorter than the head plus `";` returns empty instead of reaching substr with a position
    // past the end.
    if (line.rfind(head, 0) != 0 || line.size() < head.size() + 2 || line.substr(line.size() - 2) != "\";") {
        return {};
    }
    // For `v_sz000001="51~x~";` the text between the quotes is "51~x~", giving the fields "51",
    // "x" and "", so a trailing '~' adds an empty last field.
    return Split(line.substr(head.size(), line.size() - head.size() - 2), '~');
}

// Rounds instead of truncating: "10.2" parses to slightly under 10.2, and lround still gives 1020.
// Text that is not a number makes stod throw.
long Cents(const std::string& text) { return std::lround(std::stod(text) * 100); }

// Every test built on this fixture gets a fresh market with seed 42, so quotes are repeatable. The
// Delay fault case below expects the same 100 ms.
class SimulatedMarketTest : public ::testing::Test {
protected:
    void SetUp() override { m_market.start(); }
    // Only the body is returned; status and transport code are dropped, so use Get directly when
    // those matter.
    std::string quotes(const std::string& codes) { return Get(m_market.baseUrl() + "/q=" + codes).body; }

    SimulatedMarket m_market { SimOptions { 42, std::chrono::milliseconds(100) } };
};

TEST_F(SimulatedMarketTest, QuoteLinesFollowRequestOrderWithConsistentFigures)
{
    const std::vector<std::string> codes = { "sh600000", "sz000001", "sh688111", "bj920118", "sh000001", "sz399006" };
    std::vector<double> bases;
    for (const std::string& code : codes) {
        bases.push_back(m_market.basePrice(code));
    }
    const std::string body = quotes("sh600000,sz000001,sh688111,bj920118,sh000001,sz399006");
    // The body is decoded before it is split, so the name fields compare as UTF-8.
    const std::vector<std::string> lines = Lines(GbkToUtf8(body));
    // One line per requested code, in the order the codes were asked for, with no extra lines.
    ASSERT_EQ(lines.size(), codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        SCOPED_TRACE(codes[i]);
        const std::vector<std::string> f = QuoteFields(lines[i], codes[i]);
        ASSERT_GE(f.size(), 50u);
        const bool index = codes[i] == "sh000001" || codes[i] == "sz399006";
        // Field 0 depends only on the exchange prefix of the code: sh, sz, or anything else.
        EXPECT_EQ(f[0], codes[i].starts_with("sh") ? "1" : codes[i].starts_with("sz") ? "51" : "62");
        EXPECT_EQ(f[2], codes[i].substr(2));
        const long price = Cents(f[3]);
        const long prevClose = Cents(f[4]);
        EXPECT_EQ(price, std::lround(bases[i] * 100)) << "the first quote is the base price";
        // Field 31 is the change in price and field 32 the percentage change. The percentage is
        // allowed 0.006 of slack because it appears rounded: price 1020 against prevClose 1000
        // cents gives 2.00.
        EXPECT_EQ(Cents(f[31]), price - prevClose);
        EXPECT_NEAR(std::stod(f[32]), (price - prevClose) * 100.0 / prevClose, 0.006);
        // Field 33 is the high and 34 the low. They must bracket the current price and be repeated
        // in fields 41 and 42.
        EXPECT_LE(Cents(f[34]), price);
        EXPECT_GE(Cents(f[33]), price);
        EXPECT_EQ(f[33], f[41]);
        EXPECT_EQ(f[34], f[42]);
        // Volume in field 6 is the sum of fields 7 and 8, and is repeated in field 36.
        EXPECT_EQ(std::stol(f[6]), std::stol(f[7]) + std::stol(f[8]));
        EXPECT_EQ(f[6], f[36]);
        EXPECT_EQ(f[30].size(), 14u);
        if (index) {
            EXPECT_GT(price, 100000) << "indices stand in the thousands";
            // Indices carry no order book, so fields 9 to 28 read as zero and the limit fields 47
            // and 48 hold -1.
            for (int n = 9; n <= 28; ++n) {
                EXPECT_EQ(std::stod(f[n]), 0.0) << n;
            }
            EXPECT_EQ(f[47], "-1");
            EXPECT_EQ(f[48], "-1");
        } else {
            EXPECT_GE(price, 300);
            EXPECT_LE(price, 8000);
            EXPECT_LT(Cents(f[9]), Cents(f[19])) << "bid 1 below ask 1";
            // ChiNext and STAR stocks may move 20 %, Beijing stocks 30 %, the others 10 %.
            const double limit = codes[i] == "sh688111" ? 0.2 : codes[i] == "bj920118" ? 0.3 : 0.1;
            // With prevClose 1000 cents and a 10 % limit, the limit-up field must read 1100 cents
            // and the limit-down field 900.
            EXPECT_EQ(Cents(f[47]), std::lround(prevClose * (1 + limit)));
            EXPECT_EQ(Cents(f[48]), std::lround(prevClose * (1 - limit)));
        }
    }
    EXPECT_EQ(QuoteFields(lines[0], "sh600000")[1], "浦发银行");
    EXPECT_EQ(QuoteFields(lines[4], "sh000001")[1], "上证指数");
    // The basePrice calls above are not requests; only the single HTTP fetch is counted.
    EXPECT_EQ(m_market.requestCount(), 1u);
}

TEST_F(SimulatedMarketTest, UnknownCodesGetNoneMatch)
{
    // Every unknown or malformed code still gets its own none-match line, so the answer keeps one
    // line per requested code.
    EXPECT_EQ(quotes("sh600000x,600000,zz123456"),
        "v_pv_none_match=\"1\";\nv_pv_none_match=\"1\";\nv_pv_none_match=\"1\";\n");
    EXPECT_EQ(m_market.basePrice("zz123456"), 0.0);
}

TEST(SimulatedMarket, SameSeedSameQuotesOtherSeedOtherQuotes)
{
    SimulatedMarket a(SimOptions { 7 });
    SimulatedMarket b(SimOptions { 7 });
    SimulatedMarket c(SimOptions { 8 });
    a.start();
    b.start();
    c.start();
    const std::string path = "/q=sh600000,sz000001,sz300750,sh000001";
    bool differs = false;
    for (int i = 0; i < 5; ++i) {
        const std::string fromA = Get(a.baseUrl() + path).body;
        EXPECT_EQ(fromA, Get(b.baseUrl() + path).body);
        // Once differs is true, the || skips fetching from c, so c may serve fewer than five
        // requests; only a and b have to stay in step.
        differs = differs || fromA != Get(c.baseUrl() + path).body;
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(a.basePrice("sh600000"), b.basePrice("sh600000"));
}

TEST_F(SimulatedMarketTest, PricesMoveUpDownAndStayFlatByAFewBasisPoints)
{
    const std::vector<std::string> codes = { "sh600000", "sz000001", "sz300750" };
    std::vector<long> last(codes.size(), -1);
    int up = 0;
    int down = 0;
    int flat = 0;
    // 150 requests give 149 moves for each of the 3 codes, 447 in all. Up and down must each
    // exceed 447*3/10 = 134, and flat must exceed 44.
    for (int request = 0; request < 150; ++request) {
        const std::vector<std::string> lines = Lines(quotes("sh600000,sz000001,sz300750"));
        ASSERT_EQ(lines.size(), codes.size());
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const long price = Cents(QuoteFields(lines[i], codes[i]).at(3));
            // The first request only sets the baseline, since last starts at -1.
            if (last[i] >= 0) {
                // A cent on a 10-yuan stock, at most 5 basis points on a dear one.
                EXPECT_LE(std::labs(price - last[i]), std::max(1L, std::lround(last[i] * 5e-4)));
                (price > last[i] ? up : price < last[i] ? down : flat)++;
            }
            last[i] = price;
        }
    }
    const int moves = up + down + flat;
    EXPECT_GT(up, moves * 3 / 10);
    EXPECT_GT(down, moves * 3 / 10);
    EXPECT_GT(flat, moves / 10);
}

// Pairs a fault to queue with the check run on the reply that fault produces.
struct FaultCase {
    Fault fault;
    std::function<void(const Reply&)> check;
};

// Combines the seeded fixture with one FaultCase parameter per instantiation.
class FaultTest : public SimulatedMarketTest, public ::testing::WithParamInterface<FaultCase> { };

// Each case: the fault's answer to "sh600000,sz000001", after which the market answers normally again.
const FaultCase kFaultCases[] = {
    { Fault::Delay, [](const Reply& r) { EXPECT_EQ(Lines(r.body).size(), 2u); } },
    { Fault::Http500, [](const Reply& r) { EXPECT_EQ(r.status, 500); } },
    { Fault::DropMidBody, [](const Reply& r) { EXPECT_EQ(r.code, CURLE_PARTIAL_FILE); } },
    { Fault::Garbage,
        [](const Reply& r) {
            EXPECT_FALSE(r.body.empty());
            EXPECT_EQ(r.body.find("v_sh600000"), std::string::npos);
        } },
    { Fault::FewerLines,
        [](const Reply& r) {
            const auto lines = Lines(r.body);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_FALSE(QuoteFields(lines[0], "sh600000").empty());
        } },
    { Fault::MoreLines,
        [](const Reply& r) {
            const auto lines = Lines(r.body);
            ASSERT_EQ(lines.size(), 3u);
            // The extra third line carries a code that was never requested.
            EXPECT_FALSE(QuoteFields(lines[2], "sh601398").empty());
        } },
    { Fault::EmptyLineBetween,
        [](const Reply& r) {
            const auto lines = Lines(r.body);
            ASSERT_EQ(lines.size(), 3u);
            // The blank line survives because Lines keeps empty lines between breaks.
            EXPECT_EQ(lines[1], "");
            EXPECT_FALSE(QuoteFields(lines[2], "sz000001").empty());
        } },
    { Fault::NonNumericPrice,
        [](const Reply& r) {
            const auto f = QuoteFields(Lines(r.body).at(0), "sh600000");
            ASSERT_GE(f.size(), 50u);
            // The line stays well-formed and only the price text is not numeric, so stod throws
            // invalid_argument.
            EXPECT_THROW(std::stod(f[3]), std::invalid_argument);
        } },
    { Fault::NoneMatch,
        [](const Reply& r) {
            const auto lines = Lines(r.body);
            ASSERT_EQ(lines.size(), 2u);
            // The first code is answered as if unknown while the second still gets its quote.
            EXPECT_EQ(lines[0], "v_pv_none_match=\"1\";");
            EXPECT_FALSE(QuoteFields(lines[1], "sz000001").empty());
        } },
    { Fault::BadUtf8,
        [](const Reply& r) {
            // The body declares a UTF-8 charset somewhere yet fails UTF-8 validation.
            EXPECT_NE(r.body.find("=utf-8"), std::string::npos);
            EXPECT_FALSE(IsValidUtf8(r.body));
        } },
};

TEST_P(FaultTest, QueuedFaultHitsOneRequestOnly)
{
    // A single queued fault affects only the next request; the plain fetch afterwards must get
    // both quote lines back.
    m_market.queueFaults({ GetParam().fault });
    const auto started = std::chrono::steady_clock::now();
    GetParam().check(Get(m_market.baseUrl() + "/q=sh600000,sz000001"));
    if (GetParam().fault == Fault::Delay) {
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));
    }
    const auto lines = Lines(quotes("sh600000,sz000001"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(QuoteFields(lines[0], "sh600000").empty());
    // FaultName and ParseFault must round-trip every fault.
    EXPECT_EQ(ParseFault(FaultName(GetParam().fault)), GetParam().fault);
}

// gtest parameter names may contain only letters, digits and underscores, so the hyphens in fault
// names are removed.
INSTANTIATE_TEST_SUITE_P(EveryFault, FaultTest, ::testing::ValuesIn(kFaultCases), [](const auto& info) {
    std::string name(FaultName(info.param.fault));
    std::erase(name, '-');
    return name;
});

TEST_F(SimulatedMarketTest, ControlPathAndRunWideFaultsReachOtherPaths)
{
    const std::string history = "/service/chddata.html?code=0600036&start=20150601&end=20150612";
    // The control request answers 200 itself and is not consumed by the fault it sets; count=2
    // then fails the next two requests, history and trade text alike, and the third comes back
    // 200.
    EXPECT_EQ(Get(m_market.baseUrl() + "/_sim/fault?mode=http500&count=2").status, 200);
    EXPECT_EQ(Get(m_market.baseUrl() + history).status, 500);
    EXPECT_EQ(Get(m_market.baseUrl() + "/downxls.php?date=2015-06-11&symbol=sh600036").status, 500);
    EXPECT_EQ(Get(m_market.baseUrl() + history).status, 200);
    EXPECT_EQ(Get(m_market.baseUrl() + "/_sim/fault?mode=no-such-fault").status, 400);

    // Without a count, the drop mode stays on across paths until setFault(Fault::None) clears it.
    EXPECT_EQ(Get(m_market.baseUrl() + "/_sim/fault?mode=drop").status, 200);
    EXPECT_EQ(Get(m_market.baseUrl() + "/cjmx/2015/20150611/0600036.xls").code, CURLE_PARTIAL_FILE);
    EXPECT_EQ(Get(m_market.baseUrl() + history).code, CURLE_PARTIAL_FILE);
    m_market.setFault(Fault::None);
    EXPECT_EQ(Get(m_market.baseUrl() + history).code, CURLE_OK);
    // ParseFault does not accept the capitalised name.
    EXPECT_FALSE(ParseFault("Drop").has_value());
}

// Sixteen column names, matching the sixteen fields each history row must have.
constexpr const char* kHistoryHeader = "日期,股票代码,名称,收盘价,最高价,最低价,开盘价,前收盘,涨跌额,涨跌幅,换手率,"
                                       "成交量,成交金额,总市值,流通市值,成交笔数";

TEST_F(SimulatedMarketTest, DailyHistoryIsNewestFirstOneRowPerWeekday)
{
    const Reply reply = Get(m_market.baseUrl() + "/service/chddata.html?code=0600036&start=20150601&end=20150614");
    const std::vector<std::string> lines = Lines(GbkToUtf8(reply.body), "\r\n");
    // The range holds 14 days, of which 10 are weekdays.
    ASSERT_EQ(lines.size(), 11u) << "header and the ten weekdays of 1-14 June 2015";
    EXPECT_EQ(lines[0], kHistoryHeader);
    EXPECT_EQ(lines[1].rfind("2015-06-12,'600036,招商银行,", 0), 0u) << lines[1];
    EXPECT_EQ(lines[10].substr(0, 10), "2015-06-01");
    // The first '\n' must sit right after the first '\r', which shows lines end in CRLF.
    EXPECT_EQ(reply.body.find('\n'), reply.body.find("\r\n") + 1) << "CRLF line ends";
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const auto row = Split(lines[i], ',');
        const auto older = Split(lines[i + 1], ',');
        ASSERT_EQ(row.size(), 16u);
        // The dates are YYYY-MM-DD, so comparing strings orders them by date; each row must be
        // newer than the next.
        EXPECT_GT(row[0], older[0]);
        EXPECT_EQ(row[7], older[3]) << "previous close is the day before's close";
        // Field 8 is close minus previous close. The high must be at least the larger of close and
        // open, and the low at most the smaller.
        EXPECT_EQ(Cents(row[8]), Cents(row[3]) - Cents(row[7]));
        EXPECT_GE(Cents(row[4]), std::max(Cents(row[3]), Cents(row[6])));
        EXPECT_LE(Cents(row[5]), std::min(Cents(row[3]), Cents(row[6])));
    }
}

TEST_F(SimulatedMarketTest, DailyHistoryBadCodeOrRangeGivesHeaderOnly)
{
    // An unknown code, an unexpected first digit, a reversed range, and a range covering only
    // Saturday 13 and Sunday 14 June each give the header alone.
    for (const char* query : { "code=0999999&start=20150601&end=20150612", "code=2600036&start=20150601&end=20150612",
             "code=0600036&start=20150612&end=20150601", "code=0600036&start=20150613&end=20150614" }) {
        SCOPED_TRACE(query);
        EXPECT_EQ(GbkToUtf8(Get(m_market.baseUrl() + "/service/chddata.html?" + query).body),
            std::string(kHistoryHeader) + "\r\n");
    }
}

// Renders a cell as text: plain and shared-string text as they are, doubles through to_string with
// six decimals (12.3 gives "12.300000"), and ints as digits. Other types give empty text, and a
// read failure gives "<error>" so the failed assertion shows it.
std::string CellText(const void* handle, unsigned row, unsigned short column)
{
    FreeXL_CellValue cell;
    if (freexl_get_cell_value(handle, row, column, &cell) != FREEXL_OK) {
        return "<error>";
    }
    if (cell.type == FREEXL_CELL_TEXT || cell.type == FREEXL_CELL_SST_TEXT) {
        return cell.value.text_value;
    }
    if (cell.type == FREEXL_CELL_DOUBLE) {
        return std::to_string(cell.value.double_value);
    }
    if (cell.type == FREEXL_CELL_INT) {
        return std::to_string(cell.value.int_value);
    }
    return "";
}

TEST_F(SimulatedMarketTest, TradeSheetIsARealXlsOnWeekdaysAndAPageOnWeekends)
{
    const Reply sheet = Get(m_market.baseUrl() + "/cjmx/2015/20150611/0600036.xls");
    ASSERT_EQ(sheet.status, 200);
    ASSERT_GE(sheet.body.size(), 8u);
    // The body must start with this fixed eight-byte signature before it is handed to freexl.
    EXPECT_EQ(sheet.body.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));

    // freexl_open reads from a path, so the body is written to a unique temporary file; mkstemp
    // creates it, the descriptor is closed, and ofstream writes the bytes.
    char path[] = "/tmp/simulated-market-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path, std::ios::binary) << sheet.body;
    const void* handle = nullptr;
    ASSERT_EQ(freexl_open(path, &handle), FREEXL_OK);
    ASSERT_EQ(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    unsigned rows = 0;
    unsigned short columns = 0;
    ASSERT_EQ(freexl_worksheet_dimensions(handle, &rows, &columns), FREEXL_OK);
    // The header row plus at least 30 trades, in six columns.
    EXPECT_GE(rows, 31u);
    EXPECT_EQ(columns, 6u);
    const std::vector<std::string> header = { "成交时间", "成交价", "价格变动", "成交量", "成交额", "性质" };
    for (unsigned short c = 0; c < 6; ++c) {
        EXPECT_EQ(CellText(handle, 0, c), header[c]);
    }
    const std::set<std::string> sides = { "买盘", "卖盘", "中性盘" };
    for (unsigned r = 1; r < rows; ++r) {
        const std::string time = CellText(handle, r, 0);
        // Each time cell must have the hh:mm:ss shape.
        EXPECT_TRUE(time.size() == 8 && time[2] == ':' && time[5] == ':') << time;
        EXPECT_GT(std::stod(CellText(handle, r, 1)), 0.0);
        EXPECT_TRUE(sides.contains(CellText(handle, r, 5)));
    }
    freexl_close(handle);
    std::remove(path);

    // 13 June 2015 is a Saturday; the answer is still 200, but the body is an HTML page instead of
    // a sheet.
    const Reply weekend = Get(m_market.baseUrl() + "/cjmx/2015/20150613/0600036.xls");
    EXPECT_EQ(weekend.status, 200);
    EXPECT_EQ(weekend.body.rfind("<!DOCTYPE html>", 0), 0u);
}

TEST_F(SimulatedMarketTest, TradeTextIsTabSeparatedNewestFirst)
{
    // 29 May 2015 is a Friday, so the trades run from 15:00 back to the 09:25:00 call auction.
    const std::string text = GbkToUtf8(Get(m_market.baseUrl() + "/downxls.php?date=2015-05-29&symbol=sh600036").body);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), 30u);
    EXPECT_EQ(lines[0], "成交时间\t成交价\t价格变动\t成交量(手)\t成交额(元)\t性质");
    EXPECT_EQ(lines[1].substr(0, 6), "15:00:");
    EXPECT_EQ(lines.back().substr(0, 8), "09:25:00");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto f = Split(lines[i], '\t');
        ASSERT_EQ(f.size(), 6u) << lines[i];
        if (i + 1 < lines.size()) {
            // Times compare as strings in hh:mm:ss form and must not increase down the list.
            EXPECT_GE(f[0], Split(lines[i + 1], '\t')[0]);
            // The change column is measured against the next, older line and reads "--" when the
            // price did not move.
            const long change = Cents(f[1]) - Cents(Split(lines[i + 1], '\t')[1]);
            if (change == 0) {
                EXPECT_EQ(f[2], "--");
            } else {
                EXPECT_EQ(Cents(f[2]), change);
            }
        }
        // Price in cents times lots equals yuan for 100-share lots: 12.34 yuan times 5 lots gives
        // 1234*5 = 6170 yuan.
        EXPECT_EQ(std::stol(f[4]), Cents(f[1]) * std::stol(f[3])) << "amount in yuan of lots of 100 shares";
    }
    // Saturday 30 May 2015 gets a script alert instead of data.
    EXPECT_EQ(GbkToUtf8(Get(m_market.baseUrl() + "/downxls.php?date=2015-05-30&symbol=sh600036").body),
        "<script>alert('当天没有数据');</script>");
}

// The demo's watch list, two boards with wider limits and two indices.
const std::vector<std::string> kDemoCodes = { "sh600519", "sz000001", "sh601318", "sz000858", "sh600036", "sz300750",
    "sh601398", "sz000002", "sh688111", "bj920118", "sh000001", "sz399006" };

// The quote fields of one request for each code, straight from the book.
std::vector<std::vector<std::string>> Request(QuoteBook& book, const std::vector<std::string>& codes)
{
    std::vector<std::vector<std::string>> fields;
    for (const std::string& code : codes) {
        std::string out;
        // Each code is assumed to be known to FindSimStock. appendQuote adds one line ending in a
        // single break character, which resize removes.
        book.appendQuote(out, *FindSimStock(code));
        out.resize(out.size() - 1); // the line break
        // Decoding before splitting keeps a two-byte character whose trail byte is '~' from
        // breaking a field.
        fields.push_back(QuoteFields(GbkToUtf8(out), code));
    }
    return fields;
}

TEST(SimulatedMarketDemo, PricesStartAtRealisticLevelsAndStayWithinTheDailyLimit)
{
    struct Level {
        const char* code;
        long lowCents;
        long highCents;
    };
    const Level levels[] = { { "sh600519", 120000, 170000 }, { "sh601398", 500, 900 }, { "sh600036", 3500, 4700 },
        { "sz300750", 20000, 32000 }, { "sh000001", 250000, 420000 } };
    for (std::uint64_t seed : { 1u, 42u }) {
        SCOPED_TRACE(seed);
        QuoteBook book(seed);
        std::map<std::string, long> first;
        std::map<std::string, long> last;
        // Ten thousand requests per seed exercise drift far beyond the live tests.
        for (int request = 0; request < 10'000; ++request) {
            const auto fields = Request(book, kDemoCodes);
            for (std::size_t i = 0; i < kDemoCodes.size(); ++i) {
                const std::vector<std::string>& f = fields[i];
                ASSERT_GE(f.size(), 50u) << kDemoCodes[i];
                const long price = Cents(f[3]);
                const long prevClose = Cents(f[4]);
                // The first sighting inserts the price itself, so the step check passes trivially
                // and the starting price is recorded.
                const auto [it, fresh] = last.try_emplace(kDemoCodes[i], price);
                if (fresh) {
                    first[kDemoCodes[i]] = price;
                }
                ASSERT_LE(std::labs(price - it->second), std::max(1L, std::lround(it->second * 5e-4)))
                    << kDemoCodes[i] << " request " << request;
                it->second = price;
                const SimStock& stock = *FindSimStock(kDemoCodes[i]);
                const long limit = static_cast<long>(LimitPercent(stock));
                // Checked in hundredths of a cent. With prevClose 1000 and limit 10, price*100
                // must stay at or below 110050, so at most 1100 cents; the 50 leaves room for
                // half-cent rounding.
                ASSERT_LE(price * 100, prevClose * (100 + limit) + 50) << kDemoCodes[i] << " request " << request;
                ASSERT_GE(price * 100, prevClose * (100 - limit) - 50) << kDemoCodes[i] << " request " << request;
                ASSERT_GE(Cents(f[33]), price);
                ASSERT_LE(Cents(f[34]), price);
                // Index limit fields hold -1, so only stocks are checked against them.
                if (!stock.isIndex) {
                    ASSERT_LE(price, Cents(f[47]));
                    ASSERT_GE(price, Cents(f[48]));
                }
            }
        }
        // The first price each seed gives must fall in that code's range.
        for (const Level& level : levels) {
            EXPECT_GE(first[level.code], level.lowCents) << level.code;
            EXPECT_LE(first[level.code], level.highCents) << level.code;
        }
    }
    EXPECT_EQ(LimitPercent(*FindSimStock("sz300750")), 20);
    EXPECT_EQ(LimitPercent(*FindSimStock("sh688111")), 20);
    EXPECT_EQ(LimitPercent(*FindSimStock("sh600519")), 10);
}

TEST(SimulatedMarketDemo, AlertPricesOfTheDemoAreCrossedAndLeftAgain)
{
    for (std::uint64_t seed : { 1u, 7u }) {
        SCOPED_TRACE(seed);
        test::TempDir dir;
        const SimulatedMarket market(SimOptions { seed });
        // The database is built from a market with the same seed as the QuoteBook below, and the
        // first-request check relies on the two agreeing.
        ASSERT_TRUE(EnsureDemoDatabase(dir.file("Demo.db"), market));
        Database db = Database::open(dir.file("Demo.db"));
        std::vector<std::string> codes;
        std::vector<std::pair<long, long>> alerts; // rise, fall in cents
        for (Statement st = db.prepare("SELECT code, jg, dp FROM t_ss ORDER BY code"); st.step();) {
            codes.push_back(st.text(0));
            alerts.emplace_back(std::lround(st.real(1) * 100), std::lround(st.real(2) * 100));
        }
        // Eight demo stocks have alert rows, read in code order.
        ASSERT_EQ(codes.size(), 8u);
        QuoteBook book(seed);
        std::vector<int> marksAppearing(codes.size(), 0);
        std::vector<bool> marked(codes.size(), false);
        // Ten minutes of monitoring at one request every 1.5 s.
        for (int request = 0; request < 400; ++request) {
            const auto fields = Request(book, codes);
            for (std::size_t i = 0; i < codes.size(); ++i) {
                const long price = Cents(fields[i].at(3));
                if (request == 0) {
                    EXPECT_LT(price, alerts[i].first) << codes[i] << " starts between its alert prices";
                    EXPECT_GT(price, alerts[i].second) << codes[i];
                }
                // A mark shows while the price is at or beyond either alert price. Counting only
                // changes from unmarked to marked needs at least three of them, so every stock
                // must cross an alert price, return between the two, and cross again more than
                // once.
                const bool now = price >= alerts[i].first || price <= alerts[i].second;
                marksAppearing[i] += now && !marked[i] ? 1 : 0;
                marked[i] = now;
            }
        }
        for (std::size_t i = 0; i < codes.size(); ++i) {
            EXPECT_GE(marksAppearing[i], 3) << codes[i] << ": the mark comes and goes";
        }
    }
}

TEST(SimulatedMarket, StartsAndStopsManyTimes)
{
    std::set<int> ports;
    for (int i = 0; i < 10; ++i) {
        // Each market may take a new port. Ports are gathered to show that more than one number
        // was used over ten starts.
        SimulatedMarket market;
        const int port = market.start();
        // start returns the port it bound, which port() must report too.
        EXPECT_EQ(port, market.port());
        ports.insert(port);
        EXPECT_EQ(Get(market.baseUrl() + "/q=sh600000").status, 200);
        // Every other market is stopped before it is destroyed. Whether its freed port then refuses
        // a call is not asserted: under a parallel run another process may take the port at once.
        if (i % 2 == 0)
            market.stop();
    }
    EXPECT_GT(ports.size(), 1u);

    SimulatedMarket again;
    again.start();
    // A second stop must be harmless, and a stopped market must be able to start again and serve
    // quotes.
    again.stop();
    again.stop();
    again.start();
    EXPECT_EQ(Get(again.baseUrl() + "/q=sh600000").status, 200);
}

} // namespace
} // namespace tolvanik::sim
