// The live daily bars (JSON): reading, polite requests, the choice of source, the simulated market.
#include "history/CsvHistorySource.h"
#include "history/DailyHistory.h"
#include "history/KlineHistorySource.h"

#include "SimulatedMarket.h"
#include "quotes/ServiceConfig.h"
#include "store/Database.h"
#include "support/EnvironmentGuard.h"
#include "support/ScriptedHttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cmath>
#include <mutex>
#include <thread>

using namespace tolvanik;
using namespace tolvanik::test;
using namespace std::chrono_literals;

namespace {

constexpr CivilDate k11June2015 { 2015, 6, 11 };
constexpr CivilDate k30September2026 { 2026, 9, 30 };
const std::string kEndpoint = "http://kline.test/ifzqgtimg/appstock/app/newfqkline/get";

std::string fixture(const std::string& name) { return ReadFileBytes(std::string(TOLVANIK_FIXTURES) + "/" + name); }

// Pacing that records its pauses instead of sleeping.
struct RecordedPauses {
    std::vector<std::chrono::milliseconds> pauses;
    // Each PolitePacing built here captures this, so the RecordedPauses must outlive every source
    // or call given that pacing; no real sleep happens.
    PolitePacing pacing()
    {
        PolitePacing p;
        p.sleep = [this](std::chrono::milliseconds pause) { pauses.push_back(pause); };
        return p;
    }
};

TEST(DailyBars, TenColumnsUnderDay)
{
    // The range runs from 2015-04-12, 60 days before 2015-06-11, to that day; bars before it are
    // read only for the previous close.
    const DailyHistoryAnswer a
        = ReadDailyBars(fixture("kline_sh600036_day.json"), "sh600036", AddDays(k11June2015, -60), k11June2015);
    ASSERT_TRUE(a.read) << a.failure;
    EXPECT_EQ(a.skippedLines, 0);
    ASSERT_EQ(a.days.size(), 3u); // 9 and 10 April lie before the range: they only give a close
    const DayRow& d = a.days[0];
    EXPECT_EQ(d.day, "2015-04-13");
    EXPECT_EQ(d.open, 18.0); // open, close, high, low in that order
    EXPECT_EQ(d.close, 18.27);
    EXPECT_EQ(d.high, 18.5);
    EXPECT_EQ(d.low, 17.9);
    EXPECT_EQ(d.range, 0.6);
    EXPECT_EQ(d.volume, 305602100); // lots * 100
    EXPECT_EQ(d.turnoverRate, 1.48);
    EXPECT_EQ(d.amount, 5566771200); // 10,000 CNY * 10,000
    // Trace: 2015-04-10 closed at 17.93, so change = 18.27 - 17.93 = 0.34 and percent = 0.34 /
    // 17.93 * 100 = 1.8963 to four places.
    EXPECT_EQ(d.previousClose, 17.93); // the close of the bar before
    EXPECT_EQ(d.change, 0.34);
    EXPECT_EQ(d.changePercent, 1.8963);
    EXPECT_EQ(a.days[2].day, "2015-06-11");
    EXPECT_EQ(a.days[2].previousClose, 18.08);
}

TEST(DailyBars, SixColumnsUnderQfqdayAndStarVolumes)
{
    const DailyHistoryAnswer q = ReadDailyBars(
        fixture("kline_sh600036_qfqday.json"), "sh600036", AddDays(k30September2026, -60), k30September2026);
    ASSERT_TRUE(q.read) << q.failure;
    ASSERT_EQ(q.days.size(), 3u);
    EXPECT_FALSE(q.days[0].previousClose); // no bar before the first one
    EXPECT_FALSE(q.days[0].change);
    EXPECT_FALSE(q.days[0].turnoverRate); // six columns: no turnover, no amount
    EXPECT_FALSE(q.days[0].amount);
    EXPECT_EQ(q.days[0].volume, 54391800);
    // -0.13 / 40.64 * 100 = -0.31988, rounded to -0.3199.
    EXPECT_EQ(q.days[1].previousClose, 40.64);
    EXPECT_EQ(q.days[1].change, -0.13);
    EXPECT_EQ(q.days[1].changePercent, -0.3199);

    const DailyHistoryAnswer star = ReadDailyBars(
        fixture("kline_sh688981_day.json"), "sh688981", AddDays(k30September2026, -60), k30September2026);
    ASSERT_EQ(star.days.size(), 2u);
    EXPECT_EQ(star.days[0].volume, 35264081); // already shares on the STAR board
    EXPECT_EQ(star.days[1].amount, 5367314500);
    EXPECT_EQ(star.days[1].changePercent, -0.5149);
}

TEST(DailyBars, AnswersThatAreNotRead)
{
    const CivilDate start { 2026, 8, 1 };
    struct Case {
        std::string json;
        bool read;
    };
    // An answer is read only when it carries the stock asked for, and failure is empty exactly
    // when it is read; in the last case all three bar arrays are skipped, one for the price x and
    // two for having too few elements.
    const Case cases[] = {
        { "", false },
        { "<html>501</html>", false },
        { R"({"code":-1,"msg":"param error","data":[]})", false },
        { R"({"code":0,"msg":"","data":{"sz000001":{"day":[]}}})", false }, // not the stock asked for
        { R"({"code":0,"msg":"","data":{"sh600036":{"qt":{}}}})", true }, // no bars: read, no days
        { R"({"code":0,"data":{"sh600036":{"day":[["2026-09-30","1","1","x","1","1"],["bad"],[]]}}})", true },
    };
    for (const auto& c : cases) {
        const DailyHistoryAnswer a = ReadDailyBars(c.json, "sh600036", start, k30September2026);
        EXPECT_EQ(a.read, c.read) << c.json;
        EXPECT_TRUE(a.days.empty()) << c.json;
        EXPECT_EQ(a.failure.empty(), c.read) << c.json;
    }
    EXPECT_EQ(ReadDailyBars(cases[5].json, "sh600036", start, k30September2026).skippedLines, 3);
}

TEST(KlineSource, AsksTwentyDaysEarlierAndRetriesPolitely)
{
    // The first answer is empty and the second request fails, so only the third succeeds.
    ScriptedHttpClient client({ Answer(""), Failure(), Answer(fixture("kline_sh600036_day.json")) });
    RecordedPauses recorded;
    KlineHistorySource source(client, "http://kline.test", "", recorded.pacing());
    Database db = Database::createInMemory();
    const HistoryImportResult r = ImportDailyHistory(db, source, "sh600036", k11June2015);
    EXPECT_TRUE(r.ok()) << r.failure;
    EXPECT_EQ(r.rowsStored, 3);
    ASSERT_EQ(client.urls.size(), 3u);
    // The start 2015-03-23 is 80 days before 2015-06-11, sixty plus twenty, yet only the three
    // bars inside the sixty-day range are stored.
    EXPECT_EQ(client.urls[0], kEndpoint + "?param=sh600036,day,2015-03-23,2015-06-11,640,");
    // More pauses than these two may be recorded, so only the last two are checked.
    ASSERT_GE(recorded.pauses.size(), 2u);
    // Growing pauses after the empty answer and after the error.
    EXPECT_EQ(recorded.pauses[recorded.pauses.size() - 2], 500ms);
    EXPECT_EQ(recorded.pauses.back(), 1000ms);
}

TEST(KlineSource, FallbackEndpointOnlyWhenGivenAndFailureKeepsRows)
{
    for (const bool withFallback : { false, true }) {
        // Two failures and an unreadable page use up the three tries at the first endpoint; only
        // the fourth answer is the fixture, and only the fallback reaches it.
        ScriptedHttpClient client(
            { Failure(), Failure(), Answer("<html>challenge</html>"), Answer(fixture("kline_sh600036_day.json")) });
        RecordedPauses recorded;
        KlineHistorySource source(
            client, "http://kline.test", withFallback ? "https://second.test/get" : "", recorded.pacing());
        Database db = Database::createInMemory();
        // With the fallback, the 2015-06-01 row gives way to the fixture's three days; without it,
        // that row is all that is left.
        db.exec("INSERT INTO t_ls_k (code, ddate, spj, zgj, zdj) VALUES ('sh600036', '2015-06-01', 1, 1, 1)");
        const HistoryImportResult r = ImportDailyHistory(db, source, "sh600036", k11June2015);
        EXPECT_EQ(r.ok(), withFallback);
        EXPECT_EQ(client.urls.size(), withFallback ? 4u : 3u);
        EXPECT_EQ(ReadStoredHistory(db, "sh600036").size(), withFallback ? 3u : 1u);
        if (withFallback) {
            EXPECT_EQ(client.urls[3], "https://second.test/get?param=sh600036,day,2015-03-23,2015-06-11,640,");
        } else {
            EXPECT_NE(r.failure.find("无法识别"), std::string::npos) << r.failure;
        }
    }
}

TEST(KlineSource, RequestsAreSpacedApart)
{
    ScriptedHttpClient client({ Answer("a"), Answer("b") });
    RecordedPauses recorded;
    // Each call gets a fresh PolitePacing, yet the second still pauses, so the spacing between
    // requests is kept across calls; the first call's pauses are cleared so that only the second's
    // count.
    PoliteGet(client, "http://x/1", recorded.pacing());
    recorded.pauses.clear();
    PoliteGet(client, "http://x/2", recorded.pacing());
    ASSERT_EQ(recorded.pauses.size(), 1u);
    EXPECT_GT(recorded.pauses[0], 100ms);
    EXPECT_LE(recorded.pauses[0], 150ms);
}

// A loopback server that answers the daily-bar path with a recorded answer and keeps the request.
class RecordedKlineServer final {
public:
    // The handler copies body and records each request's param under the mutex, because it runs on
    // the server thread while the test reads params().
    explicit RecordedKlineServer(std::string body)
    {
        m_server.Get(
            std::string(kKlinePath), [this, body](const httplib::Request& request, httplib::Response& response) {
                std::lock_guard lock(m_mutex);
                m_params.push_back(request.get_param_value("param"));
                response.set_content(body, "application/json");
            });
        // A free port is taken on loopback, and listening then runs on its own thread.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(1ms); // so that stop() cannot come before the loop started
    }
    // stop() ends listen_after_bind so that join can return.
    ~RecordedKlineServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // Returns a copy taken under the lock.
    std::vector<std::string> params()
    {
        std::lock_guard lock(m_mutex);
        return m_params;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_params;
};

TEST(HistorySourceChoice, WithoutAHistoryServiceTheLiveBarsAreAsked)
{
    RecordedKlineServer server(fixture("kline_sh600036_day.json"));
    EnvironmentGuard env;
    // An empty history URL selects the live-bar source, pointed here at the loopback server.
    env.set("TOLVANIK_HISTORY_URL", "");
    env.set("TOLVANIK_KLINE_URL", server.baseUrl());
    EXPECT_EQ(KlineFallbackUrl(), ""); // a changed address has no fallback

    Fetcher fetcher;
    auto source = MakeDailyHistorySource(fetcher);
    ASSERT_TRUE(dynamic_cast<KlineHistorySource*>(source.get()));
    Database db = Database::createInMemory();
    const HistoryImportResult r = ImportDailyHistory(db, *source, "sh600036", k11June2015);
    EXPECT_TRUE(r.ok()) << r.failure;
    EXPECT_EQ(r.rowsStored, 3);
    // Exactly one request reached the server, with the same param as the one sent to the scripted
    // client.
    EXPECT_EQ(server.params(), std::vector<std::string> { "sh600036,day,2015-03-23,2015-06-11,640," });

    // Any history URL selects the CSV source instead.
    env.set("TOLVANIK_HISTORY_URL", "http://history.test");
    EXPECT_TRUE(dynamic_cast<CsvHistorySource*>(MakeDailyHistorySource(fetcher).get()));
}

// The simulated market serves both formats from the same days: both sources store the same rows.
TEST(HistorySourceChoice, SimulatedMarketAgreesInBothFormats)
{
    sim::SimulatedMarket market;
    market.start(0);
    const CivilDate today { 2026, 12, 11 };
    for (const std::string code : { "sh600036", "sh688981" }) {
        Fetcher fetcher;
        CsvHistorySource csv(fetcher, market.baseUrl());
        CurlHttpClient client;
        RecordedPauses recorded;
        // The CSV source goes through a Fetcher and the bar source through its own CurlHttpClient,
        // both to the same market, and each import gets its own database.
        KlineHistorySource kline(client, market.baseUrl(), "", recorded.pacing());
        Database a = Database::createInMemory();
        Database b = Database::createInMemory();
        ASSERT_TRUE(ImportDailyHistory(a, csv, code, today).ok());
        ASSERT_TRUE(ImportDailyHistory(b, kline, code, today).ok());
        const auto fromCsv = ReadStoredHistory(a, code);
        const auto fromBars = ReadStoredHistory(b, code);
        ASSERT_EQ(fromCsv.size(), 45u) << code; // the weekdays from 12 October to 11 December
        ASSERT_EQ(fromBars.size(), fromCsv.size()) << code;
        for (std::size_t i = 0; i < fromCsv.size(); ++i) {
            const DayRow& x = fromCsv[i];
            const DayRow& y = fromBars[i];
            SCOPED_TRACE(code + " " + x.day);
            EXPECT_EQ(x.day, y.day);
            EXPECT_EQ(x.close, y.close);
            EXPECT_EQ(x.high, y.high);
            EXPECT_EQ(x.low, y.low);
            EXPECT_EQ(x.open, y.open);
            EXPECT_EQ(x.previousClose, y.previousClose);
            EXPECT_EQ(x.change, y.change);
            EXPECT_EQ(x.changePercent, y.changePercent);
            EXPECT_EQ(x.volume, y.volume);
            EXPECT_EQ(x.range, y.range);
            // Turnover and amount are compared within tolerances between the two formats, while
            // every other field must be equal.
            EXPECT_NEAR(*x.turnoverRate, *y.turnoverRate, 0.005);
            EXPECT_NEAR(*x.amount, *y.amount, 50);
        }
    }
}

} // namespace
