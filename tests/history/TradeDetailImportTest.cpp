/*
 * Tests the import of per-trade detail rows into t_cj_mx, where ImportTradeDetails walks back day
 * by day from a given date, asks a TradeDetailSource for each trading day and stores what it gets.
 * ServiceTradeDetailSource is driven over real HTTP against the simulated market through
 * RecordingFactory, or against scripted FakeWeb answers. LiveTradeDetailSource reads an index
 * answer and then numbered pages. Further tests cover the spreadsheet reader and its CSV copy, the
 * download checks and retries, temp file names and the day-count parser.
 */
#include "DetailFeed.h"
#include "HistoryFeed.h"
#include "SimSupport.h"
#include "SimulatedMarket.h"
#include "support/TempDir.h"

#include "calendar/DescribeDay.h"
#include "history/SpreadsheetReader.h"
#include "history/TradeDetailImport.h"
#include "history/TradeDetailSources.h"
#include "quotes/HttpClient.h"
#include "store/Database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>

namespace tolvanik::embedded {
// Embedded workbook bytes, written to disk for the reader tests and used as the known-good input
// for LooksLikeWorkbook.
extern const std::string_view kTradeSheetXls;
} // namespace tolvanik::embedded

using namespace tolvanik;

namespace {

const std::string kCode = "sh600036";
const std::string kName = "招商银行";

// Pause callback that returns at once, so retry waits cost no time in tests.
void NoPause(std::chrono::milliseconds) { }

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Binary mode keeps GBK bytes and CRLF line ends exactly as given.
void WriteFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Answers from a function of the URL and records every request.
struct FakeWeb {
    // Maps each requested URL to a scripted result; requests logs every URL in call order.
    std::function<HttpResult(const std::string&)> answer;
    std::vector<std::string> requests;
    HttpClientFactory factory()
    {
        // Each factory call makes a new client pointing back at this FakeWeb, so all clients share
        // one answer function and one log, and the FakeWeb must outlive them.
        return [this] {
            struct Client final : HttpClient {
                FakeWeb* web;
                explicit Client(FakeWeb* w)
                    : web(w)
                {
                }
                HttpResult get(const std::string& url) override
                {
                    web->requests.push_back(url);
                    return web->answer(url);
                }
            };
            return std::unique_ptr<HttpClient>(std::make_unique<Client>(this));
        };
    }
};

// Fail reports ok false with status 500 and an error text, standing for a failed transfer in the
// scripted answers.
HttpResult Ok(std::string body) { return { true, 200, std::move(body), {} }; }
HttpResult Fail() { return { false, 500, "Internal Server Error", "HTTP 500" }; }

// Real HTTP to the simulated market, with every address recorded.
struct RecordingFactory {
    // Shared so the copy captured by the factory lambda and every client it makes append to the
    // same list the test reads afterwards.
    std::shared_ptr<std::vector<std::string>> urls = std::make_shared<std::vector<std::string>>();
    HttpClientFactory factory() const
    {
        return [urls = urls] {
            struct Client final : HttpClient {
                std::shared_ptr<std::vector<std::string>> urls;
                // The inner client does the real request; the wrapper only logs the URL first.
                CurlHttpClient inner;
                HttpResult get(const std::string& url) override
                {
                    urls->push_back(url);
                    return inner.get(url);
                }
            };
            auto client = std::make_unique<Client>();
            client->urls = urls;
            return std::unique_ptr<HttpClient>(std::move(client));
        };
    }
};

// The default "1" counts the whole table; where is pasted into the SQL, so callers pass fixed
// literals.
int CountRows(Database& db, const std::string& where = "1")
{
    Statement q = db.prepare("select count(*) from t_cj_mx where " + where);
    q.step();
    return static_cast<int>(q.integer(0));
}

// Inserts rows named 'old' for one day to stand for rows stored before a walk; one prepared
// statement is rebound and run for each row.
void StoreDay(Database& db, const std::string& code, const std::string& day, int rows)
{
    Statement insert = db.prepare("insert into t_cj_mx(code,name,ddate,ttime,cjj) values(?1,'old',?2,'10:00:00',1.5)");
    for (int i = 0; i < rows; ++i)
        insert.bind(1, code).bind(2, day).execute();
}

class TradeDetailWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_market.start();
        // Temp downloads go to Data/tmp under the test folder and CSV copies to its root, the same
        // layout TradeDetailFoldersFor gives for Data/Data.db.
        m_folders = { m_dir.path() / "Data" / "tmp", m_dir.path() };
    }
    ServiceTradeDetailSource services(const HttpClientFactory& factory)
    {
        // The spreadsheet host and the text host both point at the same simulated market.
        return ServiceTradeDetailSource(m_market.baseUrl(), m_market.baseUrl(), m_folders, factory, NoPause);
    }
    int csvFiles() const
    {
        int n = 0;
        // Only direct entries with a .csv extension count, so files in the temp subfolder are left
        // out.
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
            n += entry.path().extension() == ".csv";
        return n;
    }

    sim::SimulatedMarket m_market;
    test::TempDir m_dir;
    TradeDetailFolders m_folders;
    Database m_db = Database::createInMemory();
};

TEST_F(TradeDetailWalkTest, SecondOfJune2015WithFiveTakesTwoSpreadsheetsAndFourTexts)
{
    RecordingFactory web;
    ServiceTradeDetailSource source = services(web.factory());
    std::vector<TradeDetailProgress> progress;
    TradeDetailWalkOptions options;
    options.progress = [&](const TradeDetailProgress& p) { progress.push_back(p); };

    // Count 5 from Tuesday 2 June 2015: 2 and 1 June lie in today's month and use the spreadsheet
    // path, 31 and 30 May are skipped, then 29 to 26 May use the text service, six days in all.
    const auto result = ImportTradeDetails(m_db, kCode, kName, 5, { 2015, 6, 2 }, source, options);

    EXPECT_EQ(result.end, TradeWalkEnd::Complete);
    EXPECT_EQ(result.message, "下载完成");
    EXPECT_EQ(result.daysFound, 6);
    const std::string base = m_market.baseUrl();
    const std::vector<std::string> expected = {
        base + "/cjmx/2015/20150602/0600036.xls",
        base + "/cjmx/2015/20150601/0600036.xls",
        base + "/downxls.php?date=2015-05-29&symbol=sh600036",
        base + "/downxls.php?date=2015-05-28&symbol=sh600036",
        base + "/downxls.php?date=2015-05-27&symbol=sh600036",
        base + "/downxls.php?date=2015-05-26&symbol=sh600036",
    };
    EXPECT_EQ(*web.urls, expected); // 30 and 31 May are a week-end: no request
    ASSERT_EQ(progress.size(), 6u);
    // The third report is 29 May, shown as its position over count plus one days.
    EXPECT_EQ(FormatTradeDetailProgress(progress[2]), "正在获取 2015-05-29（3/6）");

    // Every row carries its day; no header row is stored; the spreadsheet's 30 trades per day.
    EXPECT_EQ(CountRows(m_db, "ddate='2015-06-02'"), 30);
    EXPECT_EQ(CountRows(m_db, "ddate='2015-06-01'"), 30);
    // Each text day's row count is its line count minus one, since the header line is not stored.
    for (const char* day : { "2015-05-29", "2015-05-28", "2015-05-27", "2015-05-26" }) {
        const std::string text = sim::TradeDetailText(1, day, kCode);
        const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        EXPECT_EQ(CountRows(m_db, std::string("ddate='") + day + "'"), lines - 1) << day;
    }
    EXPECT_EQ(CountRows(m_db), result.rowsStored);
    // Every stored date has the yyyy-mm-dd shape of a 2015 day in months 01 to 09.
    EXPECT_EQ(CountRows(m_db, "ddate is null or ddate not like '2015-0_-__'"), 0);
    EXPECT_EQ(CountRows(m_db, "ttime='成交时间' or cjj is null or name<>'招商银行'"), 0);
    // The trade kind only ever holds one of these three values.
    EXPECT_EQ(CountRows(m_db, "xz not in ('买盘','卖盘','中性盘')"), 0);

    // Downloads are gone; one CSV copy per spreadsheet is kept beside the data folder.
    EXPECT_TRUE(std::filesystem::is_empty(m_folders.temp));
    // Two spreadsheet days give two CSV copies; the text days give none.
    EXPECT_EQ(csvFiles(), 2);
}

TEST_F(TradeDetailWalkTest, EndsAfterCountPlusOneDaysAndSkipsHolidaysWithoutADownload)
{
    struct Case {
        int count;
        CivilDate today;
    };
    // The second case uses 120, the largest count ParseTradeDayCount accepts.
    for (const Case& c : { Case { 5, { 2015, 10, 9 } }, Case { 120, { 2015, 6, 2 } } }) {
        RecordingFactory web;
        ServiceTradeDetailSource source = services(web.factory());
        const auto result = ImportTradeDetails(m_db, kCode, kName, c.count, c.today, source);
        EXPECT_EQ(result.end, TradeWalkEnd::Complete);
        EXPECT_EQ(result.daysFound, c.count + 1);
        // One request per found day shows every day succeeded on its first try and no non-trading
        // day was requested.
        EXPECT_EQ(web.urls->size(), static_cast<std::size_t>(c.count + 1));
        // DescribeDay gives nothing for a trading day, so any reported holiday or weekend fails
        // here.
        for (const TradeDetailDayReport& day : result.days)
            EXPECT_FALSE(DescribeDay(day.day)) << FormatCivilDate(day.day);
        // Only this walk's days remain.
        Statement days = m_db.prepare("select count(distinct ddate) from t_cj_mx where code=?1");
        // m_db is shared by both cases, so this also shows a completed walk removes the stock's
        // days from the earlier case.
        days.bind(1, kCode).step();
        EXPECT_EQ(days.integer(0), c.count + 1);
    }
}

TEST_F(TradeDetailWalkTest, NationalDayIsSkipped)
{
    RecordingFactory web;
    ServiceTradeDetailSource source = services(web.factory());
    // Count 1 from 8 October 2015: the days back to 30 September are skipped without a request,
    // and 30 September, outside today's month, goes to the text service.
    const auto result = ImportTradeDetails(m_db, kCode, kName, 1, { 2015, 10, 8 }, source);
    ASSERT_EQ(result.days.size(), 2u);
    EXPECT_EQ(result.days[0].day, (CivilDate { 2015, 10, 8 }));
    EXPECT_EQ(result.days[1].day, (CivilDate { 2015, 9, 30 }));
    ASSERT_EQ(web.urls->size(), 2u);
    EXPECT_NE((*web.urls)[1].find("date=2015-09-30"), std::string::npos);
}

TEST_F(TradeDetailWalkTest, TheCurrentMonthIsTodaysMonthOfTodaysYear)
{
    // No factory is needed because urlFor only builds the address and sets the spreadsheet flag.
    ServiceTradeDetailSource source = services({});
    bool spreadsheet = true;
    // June 2014 has today's month but not today's year, so the text service is chosen.
    source.urlFor(kCode, { 2014, 6, 10 }, { 2015, 6, 2 }, spreadsheet);
    EXPECT_FALSE(spreadsheet);
    const std::string url = source.urlFor("sz000001", { 2015, 6, 10 }, { 2015, 6, 2 }, spreadsheet);
    EXPECT_TRUE(spreadsheet);
    // The file name is 0 for an sh code or 1 for an sz code, followed by the six digits.
    EXPECT_EQ(url, m_market.baseUrl() + "/cjmx/2015/20150610/1000001.xls");
}

TEST_F(TradeDetailWalkTest, StopAfterADayKeepsTheStoredRows)
{
    StoreDay(m_db, kCode, "2015-01-05", 3);
    std::atomic<bool> stop { false };
    TradeDetailWalkOptions options;
    options.stop = &stop;
    // Setting stop after the first day ends the walk as Stopped.
    options.dayDone = [&](const TradeDetailDayReport&) { stop = true; };
    RecordingFactory web;
    ServiceTradeDetailSource source = services(web.factory());

    const auto result = ImportTradeDetails(m_db, kCode, kName, 5, { 2015, 6, 2 }, source, options);

    EXPECT_EQ(result.end, TradeWalkEnd::Stopped);
    EXPECT_EQ(result.days.size(), 1u);
    // A stopped walk does not replace anything: the earlier three rows stay and the fetched day's
    // rows are not kept.
    EXPECT_FALSE(result.replaced);
    EXPECT_EQ(CountRows(m_db), 3);
    EXPECT_EQ(CountRows(m_db, "ddate='2015-01-05'"), 3);
}

TEST_F(TradeDetailWalkTest, BadDayCountTextChangesNothing)
{
    // Rejects empty text, zero, more than 120, letters, a decimal point, spaces, a sign, an
    // exponent and a suffix.
    for (const char* text : { "", "0", "121", "abc", "5.0", " 5", "-3", "1e2", "30天" })
        EXPECT_FALSE(ParseTradeDayCount(text)) << text;
    EXPECT_EQ(ParseTradeDayCount("1"), 1);
    EXPECT_EQ(ParseTradeDayCount("120"), 120);

    StoreDay(m_db, kCode, "2015-01-05", 2);
    RecordingFactory web;
    ServiceTradeDetailSource source = services(web.factory());
    // A count of 0 passed directly is still checked by the walk and ends it before any request,
    // leaving stored rows alone.
    const auto result = ImportTradeDetails(m_db, kCode, kName, 0, { 2015, 6, 2 }, source);
    EXPECT_EQ(result.end, TradeWalkEnd::InvalidCount);
    EXPECT_EQ(result.message, kTradeDayCountMessage);
    EXPECT_TRUE(web.urls->empty());
    EXPECT_EQ(CountRows(m_db), 2);
}

TEST_F(TradeDetailWalkTest, AnEmptyCodeDownloadsNothing)
{
    RecordingFactory web;
    ServiceTradeDetailSource source = services(web.factory());
    // An empty code ends at once as NoCode, still with the completion message.
    const auto result = ImportTradeDetails(m_db, "", "", 5, { 2015, 6, 2 }, source);
    EXPECT_EQ(result.end, TradeWalkEnd::NoCode);
    EXPECT_EQ(result.message, "下载完成");
    EXPECT_TRUE(web.urls->empty());
}

// Answers with HTML pages, script snippets and errors: no day is found, the walk ends after ten
// trading days in a row, every day is tried 3 x 4 times, nothing stored changes.
TEST_F(TradeDetailWalkTest, AWalkOfFailuresEndsAtTheBoundAndKeepsTheStoredRows)
{
    StoreDay(m_db, kCode, "2015-01-05", 4);
    FakeWeb web;
    int n = 0;
    // Answers cycle through a 500, an HTML or script page depending on the service, and a short
    // body, so no try ever passes the download checks.
    web.answer = [&](const std::string& url) {
        switch (n++ % 3) {
        case 0:
            return Fail();
        case 1:
            return Ok(url.find(".xls") != std::string::npos ? "<!DOCTYPE html><html>页面没有找到</html>"
                                                            : "<script>alert('no data')</script>");
        default:
            return Ok("short");
        }
    };
    // Port 9 is never contacted, since FakeWeb answers every request.
    ServiceTradeDetailSource source("http://127.0.0.1:9", "http://127.0.0.1:9", m_folders, web.factory(), NoPause);

    const auto result = ImportTradeDetails(m_db, kCode, kName, 5, { 2015, 6, 2 }, source);

    // Ten days in a row without a find end the walk as Bounded, so exactly ten days are reported.
    EXPECT_EQ(result.end, TradeWalkEnd::Bounded);
    EXPECT_EQ(result.daysFound, 0);
    EXPECT_EQ(result.days.size(), 10u);
    EXPECT_EQ(web.requests.size(), 10u * 12u);
    EXPECT_NE(result.message.find("只找到 0 天"), std::string::npos) << result.message;
    EXPECT_EQ(CountRows(m_db), 4);
    // Every failed download is removed from the temp folder.
    EXPECT_TRUE(std::filesystem::is_empty(m_folders.temp));
}

// A source that finds one day in nine never fails ten times in a row: the 400-day bound ends it.
TEST(TradeDetailWalkBoundTest, WalkingBack400DaysEndsTheWalk)
{
    // Reports Fetched with one row on calls 0, 9, 18 and so on; the other calls return a default
    // TradeDayFetch with no rows.
    struct Sparse final : TradeDetailSource {
        int calls = 0;
        TradeDayFetch fetchDay(const std::string&, const CivilDate&, const CivilDate&) override
        {
            TradeDayFetch f;
            if (calls++ % 9 == 0) {
                f.outcome = TradeDayOutcome::Fetched;
                f.rows = { { "09:30:00", "10.00", "--", "1", "1000", "买盘" } };
            }
            return f;
        }
    } source;
    Database db = Database::createInMemory();
    const CivilDate today { 2015, 6, 2 };
    const auto result = ImportTradeDetails(db, kCode, kName, 120, today, source);
    EXPECT_EQ(result.end, TradeWalkEnd::Bounded);
    EXPECT_GT(result.daysFound, 0);
    EXPECT_LT(result.daysFound, 121);
    // The walk never reports a day earlier than 400 days before today.
    EXPECT_GE(result.days.back().day, AddDays(today, -400));
    // Each found day stores exactly one row, so the table count equals the days found.
    EXPECT_EQ(CountRows(db), result.daysFound);
    EXPECT_EQ(CountRows(db, "jgbd is not null"), 0); // "--" is no number
    EXPECT_NE(result.message.find(std::to_string(result.daysFound) + " 天"), std::string::npos);
}

TEST(TradeDetailTextTest, HeaderOnlyTextCountsAndStoresNothing)
{
    test::TempDir dir;
    FakeWeb web;
    // 29 May answers with a header line only, ending in CRLF; every other day answers with a
    // header and two trades.
    web.answer = [](const std::string& url) {
        if (url.find("2015-05-29") != std::string::npos)
            return Ok(sim::Gbk("成交时间\t成交价\t价格变动\t成交量(手)\t成交额(元)\t性质\r\n"));
        return Ok(sim::Gbk("成交时间\t成交价\t价格变动\t成交量(手)\t成交额(元)\t性质\n"
                           "15:00:20\t10.61\t--\t5250\t5570419\t买盘\n"
                           "14:56:59\t10.61\t0.01\t107\t113569\t买盘\n"));
    };
    // No server exists at these hosts; FakeWeb answers every request.
    ServiceTradeDetailSource source("http://h", "http://t", { dir.path() / "tmp", dir.path() }, web.factory(), NoPause);
    Database db = Database::createInMemory();
    const auto result = ImportTradeDetails(db, kCode, kName, 1, { 2015, 6, 1 }, source);
    // 1 June is in today's month: the spreadsheet service, answering with text, fails; the texts count.
    EXPECT_EQ(result.daysFound, 2);
    ASSERT_GE(result.days.size(), 3u);
    // The failed 1 June does not count; 29 May counts as found with zero rows, and 28 May makes
    // two, ending a count-1 walk.
    EXPECT_EQ(result.days[0].outcome, TradeDayOutcome::Failed);
    EXPECT_EQ(result.days[1].day, (CivilDate { 2015, 5, 29 }));
    EXPECT_EQ(result.days[1].outcome, TradeDayOutcome::Fetched);
    EXPECT_EQ(result.days[1].rows, 0);
    EXPECT_EQ(CountRows(db, "ddate='2015-05-29'"), 0);
    EXPECT_EQ(CountRows(db, "ddate='2015-05-28'"), 2);
    // Checks the whole column mapping of one text line, with "--" stored as null.
    EXPECT_EQ(CountRows(db,
                  "ddate='2015-05-28' and ttime='15:00:20' and cjj=10.61 and jgbd is null and cjl=5250 "
                  "and cje=5570419 and xz='买盘'"),
        1);
}

TEST(DownloadToFileTest, AFailedTryLeavesNothingForTheNext)
{
    test::TempDir dir;
    const auto file = dir.path() / "a.txt";
    const std::string good = "成交时间\t成交价\t价格变动\t成交量(手)\t成交额(元)\t性质\n";
    FakeWeb web;
    std::vector<HttpResult> answers
        = { { false, 0, "partial partial partial partial partial", "connection closed" }, Ok(good) };
    web.answer = [&](const std::string&) {
        HttpResult r = answers.front();
        answers.erase(answers.begin());
        return r;
    };
    EXPECT_TRUE(DownloadToFile("http://x/a", file, web.factory(), LooksLikeTradeText, NoPause));
    EXPECT_EQ(ReadFile(file), good);

    // Four failures remove what an earlier try had written.
    WriteFile(file, "stale content from before");
    web.answer = [](const std::string&) { return Ok("<script>alert(1)</script>"); };
    web.requests.clear();
    EXPECT_FALSE(DownloadToFile("http://x/a", file, web.factory(), LooksLikeTradeText, NoPause));
    EXPECT_EQ(web.requests.size(), 4u);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(DownloadCheckTest, ADownloadMustBeWhatItClaims)
{
    EXPECT_TRUE(LooksLikeWorkbook(embedded::kTradeSheetXls));
    EXPECT_FALSE(LooksLikeWorkbook("<!DOCTYPE html><html></html>"));
    EXPECT_FALSE(LooksLikeWorkbook(""));
    // A tab-separated trade line passes; a plain notice and a script block, even upper case with
    // leading spaces, do not.
    EXPECT_TRUE(LooksLikeTradeText("15:00:20\t10.61\t--\t5250\t5570419"));
    EXPECT_FALSE(LooksLikeTradeText("服务已下线"));
    EXPECT_FALSE(LooksLikeTradeText("  <SCRIPT language=javascript>alert('no data for that day')</script>"));
}

TEST(TradeSheetTest, TheFixtureReadsThroughFreeXlWithoutItsHeader)
{
    test::TempDir dir;
    const auto file = dir.path() / "trades.xls";
    WriteFile(file, embedded::kTradeSheetXls);

    // The header row is skipped and rows keep the sheet's order, latest trade first.
    const auto rows = ImportTradeDetailSheet(file);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 30u);
    const TradeDetailRow& first = rows->front();
    EXPECT_EQ(first.ttime, "15:00:22");
    EXPECT_EQ(first.cjj, "10.67");
    EXPECT_EQ(first.jgbd, "0.01");
    EXPECT_EQ(first.cjl, "1097");
    EXPECT_EQ(first.cje, "1170499");
    EXPECT_EQ(first.xz, "买盘");
    EXPECT_EQ(rows->back().ttime, "09:25:00");
    for (const auto& row : *rows)
        EXPECT_NE(row.ttime, "成交时间");

    // The CSV copy: the same cells, header included.
    const auto csv = SaveSpreadsheetAsCsv(file, dir.path() / "copies");
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->extension(), ".csv");
    const std::string text = ReadFile(*csv);
    EXPECT_TRUE(
        text.starts_with("成交时间,成交价,价格变动,成交量,成交额,性质\r\n15:00:22,10.67,0.01,1097,1170499,买盘\r\n"))
        << text.substr(0, 200);
    // 31 line ends: the header plus 30 trades, each ending in CRLF.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 31);

    // HTML saved as .xls is rejected by both the reader and the CSV copy.
    WriteFile(file, "<!DOCTYPE html>");
    EXPECT_FALSE(ImportTradeDetailSheet(file));
    EXPECT_FALSE(SaveSpreadsheetAsCsv(file, dir.path() / "copies"));
}

// Used range B3:M5: row 3 is the header; each cell goes to the buffer slot of its column, so
// column A (empty here) is the time, B the price ... F the amount; columns past K are dropped.
TEST(TradeSheetTest, TheUsedRangeDecidesRowsAndColumns)
{
    // TOLVANIK_FIXTURES is the build's fixtures folder path.
    const std::filesystem::path file = std::filesystem::path(TOLVANIK_FIXTURES) / "offset_sheet.xls";
    const auto rows = ImportTradeDetailSheet(file);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    const TradeDetailRow& a = (*rows)[0];
    EXPECT_EQ(a.ttime, "");
    EXPECT_EQ(a.cjj, "10.61");
    EXPECT_EQ(a.jgbd, "0.3");
    EXPECT_EQ(a.cjl, "5250");
    // A cell number is shown with at most 15 significant digits.
    EXPECT_EQ(a.cje, "1234567.89123457");
    EXPECT_EQ(a.xz, "买盘");
    EXPECT_EQ((*rows)[1].cje, "1e+20");

    test::TempDir dir;
    const auto csv = SaveSpreadsheetAsCsv(file, dir.path());
    ASSERT_TRUE(csv);
    // The copy keeps the used range; header cells that are empty are named 列 plus their column
    // position, here 2 to 12.
    EXPECT_EQ(
        ReadFile(*csv).substr(0, ReadFile(*csv).find("\r\n")), "成交价,列2,列3,列4,列5,列6,列7,列8,列9,列10,列11,列12");
    // A cell holding a comma is quoted in the copy.
    EXPECT_NE(ReadFile(*csv).find("9.5,-0.01,1,1e+20,\"卖,盘\",y,7,8,9,10,L,M\r\n"), std::string::npos);
}

TEST(TradeSheetTest, CellsAsTextAndCsvQuoting)
{
    struct Case {
        double value;
        const char* text;
    };
    // Rounding to 15 significant digits turns 0.1 + 0.2 into 0.3 and 123456789012345678 into
    // 1.23456789012346e+17; negative zero prints as 0.
    for (const Case& c : { Case { 10.61, "10.61" }, Case { 0.1 + 0.2, "0.3" }, Case { 5570419, "5570419" },
             Case { -0.01, "-0.01" }, Case { 123456789012345678.0, "1.23456789012346e+17" }, Case { -0.0, "0" } })
        EXPECT_EQ(FormatGeneralNumber(c.value), c.text);

    SheetRange range;
    range.rows = { { "a,b", "say \"hi\"", "" }, { "line\nbreak", "plain", "3" } };
    // Cells holding a comma, a quote or a newline are quoted with inner quotes doubled, an empty
    // cell stays empty, and every row, the last too, ends in CRLF.
    EXPECT_EQ(SheetRangeAsCsv(range), "\"a,b\",\"say \"\"hi\"\"\",\r\n\"line\nbreak\",plain,3\r\n");
}

TEST(TempFileTest, NamesAreUniqueAndFromTheClock)
{
    test::TempDir dir;
    // Each name's file is created at once, so a second call in the same instant still gets a
    // different name.
    const auto a = MakeTempFileName(dir.path() / "tmp", ".xls");
    const auto b = MakeTempFileName(dir.path() / "tmp", ".xls");
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_EQ(a.parent_path(), dir.path() / "tmp");
    EXPECT_EQ(a.extension(), ".xls");
    EXPECT_TRUE(a.stem().string().starts_with("20")) << a;

    // From Data/Data.db the temp folder is tmp beside the database and the CSV folder is the
    // folder above Data.
    const auto folders = TradeDetailFoldersFor((dir.path() / "Data" / "Data.db").string());
    EXPECT_EQ(folders.temp, dir.path() / "Data" / "tmp");
    EXPECT_EQ(folders.csv, dir.path());
}

// The live source, served by the simulated market for the latest session.
class LiveTradeDetailTest : public TradeDetailWalkTest {
protected:
    CivilDate session() const { return sim::LatestDetailSession(sim::BeijingToday()); }
    // Steps back at least one day and goes on while DescribeDay reports the day as non-trading.
    CivilDate tradingDayBefore(CivilDate day) const
    {
        do
            day = AddDays(day, -1);
        while (DescribeDay(day));
        return day;
    }
};

TEST_F(LiveTradeDetailTest, TheSessionComesFromThePagesAndStoredDaysAreKept)
{
    const CivilDate today = session();
    const CivilDate before = tradingDayBefore(today);
    StoreDay(m_db, kCode, FormatCivilDate(before), 5);
    // This day lies outside a count-1 walk, so a completed walk removes its seven rows.
    StoreDay(m_db, kCode, FormatCivilDate(tradingDayBefore(tradingDayBefore(before))), 7); // beyond the count
    // Another stock's rows must survive the walk untouched.
    StoreDay(m_db, "sz000001", FormatCivilDate(before), 2);

    RecordingFactory web;
    std::vector<std::chrono::milliseconds> pauses;
    LiveTradeDetailSource source(m_market.baseUrl(), web.factory(), [&](auto d) { pauses.push_back(d); });
    const auto result = ImportTradeDetails(m_db, kCode, kName, 1, today, source);

    EXPECT_EQ(result.end, TradeWalkEnd::Complete);
    ASSERT_EQ(result.days.size(), 2u);
    EXPECT_EQ(result.days[0].outcome, TradeDayOutcome::Fetched);
    // The live source has nothing for the day before, so its five stored rows are kept and the day
    // still counts.
    EXPECT_EQ(result.days[1].outcome, TradeDayOutcome::KeptStored);

    const std::string text = sim::TradeDetailText(1, FormatCivilDate(today), kCode);
    const int trades = static_cast<int>(std::count(text.begin(), text.end(), '\n')) - 1;
    EXPECT_GT(trades, sim::kDetailRecordsPerPage); // several pages
    EXPECT_EQ(CountRows(m_db, "ddate='" + FormatCivilDate(today) + "'"), trades);
    EXPECT_EQ(CountRows(m_db, "code='sh600036' and ddate='" + FormatCivilDate(before) + "'"), 5);
    EXPECT_EQ(CountRows(m_db, "code='sh600036'"), trades + 5);
    EXPECT_EQ(CountRows(m_db, "code='sz000001'"), 2);
    EXPECT_EQ(CountRows(m_db, "xz not in ('买盘','卖盘','中性盘')"), 0);

    // The index, the pages and the empty page after the last; one request at a time, spaced out.
    const std::size_t pages
        = (static_cast<std::size_t>(trades) + sim::kDetailRecordsPerPage - 1) / sim::kDetailRecordsPerPage;
    // One index request, one per page, and one more that comes back empty and ends the session.
    EXPECT_EQ(web.urls->size(), 1 + pages + 1);
    EXPECT_NE(web.urls->front().find("/data/index.php?appn=detail&action=all&c=sh600036"), std::string::npos);
    // Every request but the first waits first, for more than zero and at most kRequestGap.
    EXPECT_EQ(pauses.size(), web.urls->size() - 1);
    for (auto p : pauses)
        EXPECT_TRUE(p > std::chrono::milliseconds(0) && p <= LiveTradeDetailSource::kRequestGap);
}

TEST_F(LiveTradeDetailTest, AnEarlierDayWithNothingStoredDoesNotCount)
{
    RecordingFactory web;
    LiveTradeDetailSource source(m_market.baseUrl(), web.factory(), NoPause);
    const auto result = ImportTradeDetails(m_db, kCode, kName, 5, session(), source);
    // Only the session day is found; each earlier day is NoSource, so the walk goes on for ten
    // more days before Bounded ends it.
    EXPECT_EQ(result.end, TradeWalkEnd::Bounded);
    EXPECT_EQ(result.daysFound, 1);
    EXPECT_EQ(result.days.size(), 11u);
    EXPECT_EQ(result.days[1].outcome, TradeDayOutcome::NoSource);
    // The walk still replaces stored rows even though it ended on the bound.
    EXPECT_TRUE(result.replaced);
    EXPECT_NE(result.message.find("只找到 1 天"), std::string::npos);
}

TEST(LivePagesTest, AnEmptyOrARepeatedPageEndsTheSession)
{
    struct Case {
        const char* name;
        std::vector<std::string> pages;
        int rows;
    };
    // Records are separated by '|' and fields by '/': index, time, price, change, volume, amount
    // and a B, S or M kind.
    const std::string a = "0/09:25:03/9.08/0.01/4655/4226740/B|1/09:30:02/9.08/0.00/1849/1681017/S";
    const std::string b = "2/09:30:05/9.09/0.01/10/9090/M";
    // An empty page or a page equal to the one before ends the session without adding it, and an
    // empty first page gives Fetched with no rows.
    for (const Case& c : {
             Case { "empty", { a, b, "", a }, 3 },
             Case { "repeated", { a, b, b, a }, 3 },
             Case { "first empty", { "" }, 0 },
         }) {
        FakeWeb web;
        web.answer = [&](const std::string& url) {
            // The index answer names the session date and its time ranges; each page is chosen by
            // the number after &p=.
            if (url.find("action=all") != std::string::npos)
                return Ok("v_detail_time_sh600000=[20261211,\"09:25:01~09:33:28|09:33:31~09:37:22\"];");
            const int page = std::stoi(url.substr(url.rfind("&p=") + 3));
            return Ok("v_detail_data_sh600000=[" + std::to_string(page) + ",\""
                + c.pages.at(static_cast<std::size_t>(page)) + "\"];");
        };
        LiveTradeDetailSource source("http://live", web.factory(), NoPause);
        const auto fetch = source.fetchDay("sh600000", { 2026, 12, 11 }, { 2026, 12, 13 });
        EXPECT_EQ(fetch.outcome, TradeDayOutcome::Fetched) << c.name;
        ASSERT_EQ(static_cast<int>(fetch.rows.size()), c.rows) << c.name;
        if (c.rows > 0) {
            EXPECT_EQ(fetch.rows[0].ttime, "09:25:03");
            EXPECT_EQ(fetch.rows[0].xz, "买盘");
            EXPECT_EQ(fetch.rows[1].xz, "卖盘");
            EXPECT_EQ(fetch.rows[2].xz, "中性盘");
            EXPECT_EQ(fetch.rows[2].cje, "9090");
        }
        // A day other than the index's date gives NoSource.
        EXPECT_EQ(source.fetchDay("sh600000", { 2026, 12, 10 }, { 2026, 12, 13 }).outcome, TradeDayOutcome::NoSource);
    }
}

TEST(LivePagesTest, EmptyAnswersAreRetriedThenTheDayFails)
{
    FakeWeb web;
    int pageAnswers = 0;
    web.answer = [&](const std::string& url) {
        if (url.find("action=all") != std::string::npos)
            return Ok("v_detail_time_sh600000=[20261211,\"09:25:01~09:33:28\"];");
        ++pageAnswers;
        // An empty page answer is tried again after a pause; the third empty answer fails the day.
        return Ok(""); // the provider's answer to a burst
    };
    std::vector<std::chrono::milliseconds> pauses;
    LiveTradeDetailSource source("http://live", web.factory(), [&](auto d) { pauses.push_back(d); });
    const auto fetch = source.fetchDay("sh600000", { 2026, 12, 11 }, { 2026, 12, 13 });
    EXPECT_EQ(fetch.outcome, TradeDayOutcome::Failed);
    EXPECT_TRUE(fetch.rows.empty());
    EXPECT_EQ(pageAnswers, 3);
    ASSERT_EQ(pauses.size(), 3u);
    EXPECT_GT(pauses[2], pauses[1]); // growing pauses
    EXPECT_FALSE(ParseDetailIndex("<html>"));
    // A month of 13 is rejected, as is an answer that is not the expected script.
    EXPECT_FALSE(ParseDetailIndex("v_detail_time_sh600000=[20261341,\"\"];"));
}

} // namespace
