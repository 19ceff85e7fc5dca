// The daily-history CSV service and the import into t_ls_k.
#include "history/DailyHistory.h"
#include "history/CsvHistorySource.h"

#include "quotes/TextEncoding.h"
#include "store/Database.h"
#include "support/ScriptedHttpClient.h"

#include <gtest/gtest.h>

using namespace tolvanik;
using namespace tolvanik::test;

namespace {

// The "today" of most imports here; the request window reaches sixty days back from it, to
// 2015-04-12, so a stored day such as 2015-01-05 lies outside that window.
constexpr CivilDate k11June2015 { 2015, 6, 11 };

// Returns the bytes of a file in the fixtures directory that the build names as TOLVANIK_FIXTURES,
// for use as a recorded answer.
std::string fixture(const std::string& name) { return ReadFileBytes(std::string(TOLVANIK_FIXTURES) + "/" + name); }

// Turns UTF-8 test text into the GBK bytes the CSV answers are scripted in; the result is
// dereferenced without a check, so pass only text the conversion accepts.
std::string gbk(const std::string& utf8) { return *Utf8ToGbk(utf8); }

// Sixteen CRLF-terminated columns; counted from one, 日期 is field one and 收盘价 to 成交金额 are fields
// four to thirteen, the ones read, and the header ends with the marker 笔数 that reading searches
// for.
const std::string kHeader = "日期,股票代码,名称,收盘价,最高价,最低价,开盘价,前收盘,涨跌额,涨跌幅,换手率,成交量,"
                            "成交金额,总市值,流通市值,成交笔数\r\n";

// A CSV source on a scripted download client.
struct CsvService {
    // Only the download client gets the script, and the quote client starts with none; quote and
    // download are declared before fetcher and source, so they are built first and exist when
    // fetcher and source are bound to them.
    explicit CsvService(std::deque<HttpResult> script)
        : download(std::move(script))
        , fetcher(quote, download)
        , source(fetcher, "http://history.test")
    {
    }
    ScriptedHttpClient quote;
    ScriptedHttpClient download;
    Fetcher fetcher;
    CsvHistorySource source;
};

// count(*) always yields one row, so a single step is enough before reading column 0.
int rowCount(Database& db, const std::string& code)
{
    auto st = db.prepare("SELECT count(*) FROM t_ls_k WHERE code = ?1");
    st.bind(1, code);
    st.step();
    return static_cast<int>(st.integer(0));
}

// Stores a minimal day: ?3 is bound once and used for close, high and low, and every other column
// is left out.
void storeDay(Database& db, const std::string& code, const std::string& day, double close)
{
    db.prepare("INSERT INTO t_ls_k (code, ddate, spj, zgj, zdj) VALUES (?1, ?2, ?3, ?3, ?3)")
        .bind(1, code)
        .bind(2, day)
        .bind(3, close)
        .execute();
}

TEST(DailyHistoryRequest, MarketDigitNumberAndSixtyDaysBack)
{
    struct Case {
        std::string code;
        CivilDate today;
        std::string query;
    };
    // The query is the market digit and the six-digit number, then the start sixty days before
    // today and today, as yyyymmdd; third case: from 2015-03-01, the 28 days of February and 31 of
    // January reach 2015-01-01, and one more day gives 20141231.
    const Case cases[] = {
        { "sh600036", k11June2015, "code=0600036&start=20150412&end=20150611" },
        { "sz000001", { 2015, 7, 1 }, "code=1000001&start=20150502&end=20150701" }, // zero padding
        { "sh600000", { 2015, 3, 1 }, "code=0600000&start=20141231&end=20150301" }, // across the year end
    };
    for (const auto& c : cases) {
        // A header-only answer is enough because only the request is checked; a fresh service per
        // case keeps urls to this import's one request.
        CsvService service({ Answer(gbk(kHeader)) });
        Database db = Database::createInMemory();
        ImportDailyHistory(db, service.source, c.code, c.today);
        ASSERT_EQ(service.download.urls.size(), 1u);
        EXPECT_EQ(service.download.urls[0], "http://history.test/service/chddata.html?" + c.query);
        EXPECT_TRUE(service.quote.urls.empty()); // the download client, not the quote client
    }
    EXPECT_EQ(MarketDigit("xxsh"), "0"); // "sh" anywhere
    EXPECT_EQ(FormatYyyymmdd({ 2015, 5, 1 }), "20150501");
}

TEST(DailyHistoryText, TextFromMarker)
{
    struct Case {
        std::string text;
        std::string marker;
        std::string expected;
    };
    // The result runs from the first occurrence of the marker to the end, minus one UTF-8
    // character, and is empty when there is no text or no marker; in the third case the text ends
    // in \r\n, so the \n goes and the \r stays.
    const Case cases[] = {
        { "", "笔数", "" }, { "no marker here", "笔数", "" },
        { "日期,成交笔数\r\n2015-06-11,1\r\n", "笔数", "笔数\r\n2015-06-11,1\r" }, // the last character goes
        { "日期,成交笔数\r\n2015-06-11,1", "笔数", "笔数\r\n2015-06-11," }, // even when it is a digit
        { "日期,成交笔数", "笔数", "笔" }, // a whole character, not one byte of it
        { "xxabcDEF", "ABC", "abcDE" }, // the marker is lower-cased, the text is not
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextFromMarker(c.text, c.marker), c.expected) << c.text;
}

TEST(DailyHistoryText, ReadsFieldsOneAndFourToThirteen)
{
    // Of the four lines, the second has "none" as its high and the third an empty low, so both are
    // skipped; "none" in the sixteenth field, or in the turnover of the last line, skips nothing.
    const std::string text = kHeader
        + "2015-06-11,'600036,招商银行,10.4,10.5,10.27,10.3,10.35,0.05,0.4831,0.61,1234500,12834567.5,1e+11,8e+10,"
          "none\r\n"
        + "2015-06-10,'600036,招商银行,10.35,none,10.2,10.3,10.3,0.05,0.4854,0.5,1000,10350,1,1,1\r\n" // high not a
                                                                                                       // number
        + "2015-06-09,'600036,招商银行,10.3,10.4,,10.3,10.3,0,0,none,1000,10300,1,1,1\r\n" // low empty
        + "2015-06-08,'600036,招商银行,10.3,10.4,10.2,10.3,10.3,0,0,none,1000,10300,1,1,1\r\n";
    const DailyHistoryAnswer a = ReadDailyHistoryText(text);
    ASSERT_TRUE(a.read);
    EXPECT_EQ(a.skippedLines, 2);
    ASSERT_EQ(a.days.size(), 2u);
    const DayRow& d = a.days[0];
    EXPECT_EQ(d.day, "2015-06-11");
    EXPECT_EQ(d.close, 10.4);
    EXPECT_EQ(d.high, 10.5);
    EXPECT_EQ(d.low, 10.27);
    EXPECT_EQ(d.open, 10.3);
    EXPECT_EQ(d.previousClose, 10.35);
    EXPECT_EQ(d.change, 0.05);
    EXPECT_EQ(d.changePercent, 0.4831);
    EXPECT_EQ(d.turnoverRate, 0.61);
    EXPECT_EQ(d.volume, 1234500);
    EXPECT_EQ(d.amount, 12834567.5);
    EXPECT_EQ(d.range, 0.23); // 10.5 - 10.27, not 0.2300000000000004
    EXPECT_FALSE(a.days[1].turnoverRate); // "None", lower-cased on the way: no number, stored as NULL

    // DecimalDifference gives the difference at decimal precision, so 4.14 - 4.11 compares equal
    // to the literal 0.03, as range did above.
    EXPECT_EQ(DecimalDifference(4.14, 4.11), 0.03);
    EXPECT_EQ(DecimalDifference(1388, 1370.01), 17.99);

    // A header alone, or an answer that ends right after the marker, is read and holds no days.
    for (const std::string& empty : { kHeader, std::string("日期,成交笔数") }) {
        const DailyHistoryAnswer e = ReadDailyHistoryText(empty);
        EXPECT_TRUE(e.read);
        EXPECT_TRUE(e.days.empty());
        EXPECT_EQ(e.skippedLines, 0);
    }
    // An HTML page has no 笔数, so the answer is not read at all, unlike the header-only answers
    // above, which are read with zero days.
    EXPECT_FALSE(ReadDailyHistoryText("<!doctype html><html>页面没有找到</html>").read);
}

TEST(ImportDailyHistory, StoresTheServicesCsvNewestFirstWithCrlf)
{
    // The fixture is fed as the service sends it, newest first with CRLF line ends, without the
    // gbk() conversion.
    CsvService service({ Answer(fixture("daily_history_sh600036.csv")) });
    Database db = Database::createInMemory();
    storeDay(db, "sh600036", "2015-01-05", 1); // replaced
    storeDay(db, "sz000001", "2015-06-11", 2); // another stock's day stays

    // The 2015-01-05 row lies before the request's start of 2015-04-12, yet only the answer's four
    // days remain afterwards: the import replaces every stored day of this code, while the
    // sz000001 row stays.
    const HistoryImportResult r = ImportDailyHistory(db, service.source, "sh600036", k11June2015);
    EXPECT_TRUE(r.ok()) << r.failure;
    EXPECT_EQ(r.rowsStored, 4);
    EXPECT_EQ(r.linesSkipped, 0);
    EXPECT_EQ(rowCount(db, "sz000001"), 1);

    const std::vector<DayRow> days = ReadStoredHistory(db, "sh600036");
    ASSERT_EQ(days.size(), 4u);
    EXPECT_EQ(days[0].day, "2015-06-11");
    EXPECT_EQ(days[3].day, "2015-06-08");
    const DayRow& d = days[0];
    EXPECT_EQ(d.close, 18.31);
    EXPECT_EQ(d.high, 18.5);
    EXPECT_EQ(d.low, 18.1);
    EXPECT_EQ(d.open, 18.2);
    EXPECT_EQ(d.previousClose, 18.25);
    EXPECT_EQ(d.change, 0.06);
    EXPECT_EQ(d.changePercent, 0.3288);
    EXPECT_EQ(d.turnoverRate, 0.6353);
    EXPECT_EQ(d.volume, 131089245);
    EXPECT_EQ(d.amount, 2396815834.11);
    EXPECT_EQ(d.range, 0.4);

    auto name = db.prepare("SELECT count(*) FROM t_ls_k WHERE code = 'sh600036' AND name IS NULL");
    name.step();
    EXPECT_EQ(name.integer(0), 4); // the name is not written
}

TEST(ImportDailyHistory, KeepsTheStoredDaysWhenTheAnswerIsNotRead)
{
    struct Case {
        const char* what;
        std::deque<HttpResult> script;
    };
    // An HTML page without the marker counts as no answer, not as an empty one.
    const Case cases[] = {
        { "three failed tries", { Failure(), Failure("timeout"), Failure() } },
        { "an answer without the header marker", { Answer(gbk("<html>页面没有找到</html>")) } },
    };
    for (const auto& c : cases) {
        CsvService service(c.script);
        Database db = Database::createInMemory();
        storeDay(db, "sh600036", "2015-06-10", 18.25);
        const HistoryImportResult r = ImportDailyHistory(db, service.source, "sh600036", k11June2015);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_FALSE(r.failure.empty()) << c.what;
        // The one stored day survives, because nothing is deleted until an answer has been read.
        EXPECT_EQ(rowCount(db, "sh600036"), 1) << c.what;
    }
}

TEST(ImportDailyHistory, OneRowPerDateAndBadLinesSkipped)
{
    // Trace: the first 2015-06-11 line is kept, its repeat is dropped without counting as skipped,
    // 2015-06-10 has high "abc" and is skipped, and 2015-06-09 is kept, so 2 rows are stored and 1
    // line is skipped.
    const std::string text = kHeader
        + "2015-06-11,'600036,x,18.31,18.5,18.1,18.2,18.25,0.06,0.33,0.6,100,1800,1,1,1\r\n"
        + "2015-06-11,'600036,x,99,99,99,99,99,0,0,0,100,9900,1,1,1\r\n" // the same date again
        + "2015-06-10,'600036,x,18.25,abc,18.05,18.4,18.45,-0.2,-1.08,0.7,100,1800,1,1,1\r\n"
        + "2015-06-09,'600036,x,18.45,18.98,18.3,18.9,18.92,-0.47,-2.48,1.0,100,1800,1,1,1\r\n";
    CsvService service({ Answer(gbk(text)) });
    Database db = Database::createInMemory();
    const HistoryImportResult r = ImportDailyHistory(db, service.source, "sh600036", k11June2015);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.rowsStored, 2);
    EXPECT_EQ(r.linesSkipped, 1);
    const auto days = ReadStoredHistory(db, "sh600036");
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].close, 18.31); // the first line of a date wins
    EXPECT_EQ(days[1].day, "2015-06-09");

    // A header-only answer is an answer: the stock has no days in the range any more.
    CsvService empty({ Answer(gbk(kHeader)) });
    const HistoryImportResult e = ImportDailyHistory(db, empty.source, "sh600036", k11June2015);
    EXPECT_TRUE(e.ok());
    EXPECT_EQ(e.rowsStored, 0);
    EXPECT_EQ(rowCount(db, "sh600036"), 0);
}

} // namespace
