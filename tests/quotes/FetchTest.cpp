#include "quotes/Fetch.h"
#include "quotes/QuoteSource.h"
#include "quotes/Refresh.h"
#include "quotes/TextEncoding.h"

#include "SimulatedMarket.h"
#include "store/Database.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <deque>
#include <thread>

using namespace tolvanik;
using namespace tolvanik::test;
using sim::Fault;
using sim::SimulatedMarket;

namespace {

// Plays back a list of results, one per request, and counts requests.
class ScriptedClient final : public HttpClient {
public:
    explicit ScriptedClient(std::deque<HttpResult> script)
        : m_script(std::move(script))
    {
    }
    HttpResult get(const std::string&) override
    {
        ++requests;
        if (m_script.empty())
            return HttpResult { false, 0, {}, "script ended" };
        HttpResult r = m_script.front();
        m_script.pop_front();
        return r;
    }
    void disconnect() override { ++disconnects; }
    int requests = 0;
    int disconnects = 0;

private:
    std::deque<HttpResult> m_script;
};

HttpResult ok(std::string body) { return HttpResult { true, 200, std::move(body), {} }; }

HttpResult failed() { return HttpResult { false, 500, {}, "HTTP 500" }; }

TEST(FetchText, LowerCasesAsciiOnlyAndRetriesThreeTimes)
{
    // Full-width Ｘ and the GBK bytes of the name are not ASCII letters: they stay as they are.
    ScriptedClient quote({ failed(), ok(""), ok(*Utf8ToGbk("ABC 平安银行 Ｘ")) });
    ScriptedClient download({});
    Fetcher f(quote, download);
    FetchOutcome o = f.FetchTextDetailed("http://x/", 0);
    EXPECT_EQ(o.text, "abc 平安银行 Ｘ");
    EXPECT_EQ(o.tries, 3); // a failed request and an empty answer are each tried again
    EXPECT_EQ(quote.requests, 3);
}

TEST(FetchText, DecodesGbkAndChecksDeclaredUtf8)
{
    const std::string gbk = *Utf8ToGbk("v_sz000001=\"51~平安银行~000001~11.5\";");
    struct Case {
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        { gbk, "v_sz000001=\"51~平安银行~000001~11.5\";" },
        { "charset=utf-8 平安", "charset=utf-8 平安" }, // declared and valid: kept as UTF-8
        { "CHARSET=UTF-8 " + *Utf8ToGbk("平安"), "charset=utf-8 平安" }, // upper case is no declaration: GBK
        { std::string("A\0B", 3), "a" }, // a zero byte ends the text
    };
    for (const auto& c : cases) {
        ScriptedClient quote({ ok(c.body) });
        ScriptedClient download({});
        Fetcher f(quote, download);
        EXPECT_EQ(f.FetchText("http://x/", 0), c.expected);
    }
}

TEST(FetchText, GivesUpAfterThreeTriesAndStartsEachTryAfresh)
{
    ScriptedClient quote({ failed(), failed(), failed(), ok("late") });
    ScriptedClient download({});
    Fetcher f(quote, download);
    FetchOutcome o = f.FetchTextDetailed("http://x/", 1);
    EXPECT_EQ(o.text, "");
    EXPECT_EQ(o.tries, 3);
    EXPECT_EQ(quote.requests, 3);
    EXPECT_EQ(quote.disconnects, 3);
    EXPECT_EQ(download.requests, 0); // selector <= 1 is the quote client
}

TEST(FetchText, AGbkBodyThatSaysUtf8IsReadAsGbk)
{
    // "=utf-8" inside a GBK quote (a name, a note) does not make the body UTF-8: it is read as GBK
    // on the first try; bytes that are not GBK either become U+FFFD, and the rest is kept.
    const std::string gbk = *Utf8ToGbk("v_sz000001=\"51~平安银行~000001~11.5~charset=utf-8\";");
    ScriptedClient quote({ ok(gbk), ok(gbk + "\n\x81\n" + *Utf8ToGbk("万科")) });
    ScriptedClient download({});
    Fetcher f(quote, download);
    EXPECT_EQ(f.FetchText("http://x/", 0), "v_sz000001=\"51~平安银行~000001~11.5~charset=utf-8\";");
    const std::string mixed = f.FetchText("http://x/", 0);
    EXPECT_EQ(mixed.rfind("v_sz000001=\"51~平安银行", 0), 0u) << mixed;
    EXPECT_NE(mixed.find("万科"), std::string::npos) << mixed;
    EXPECT_EQ(quote.requests, 2);
}

TEST(FetchText, SelectorAboveOneUsesTheDownloadClient)
{
    ScriptedClient quote({});
    ScriptedClient download({ ok("CSV") });
    Fetcher f(quote, download);
    EXPECT_EQ(f.FetchText("http://x/", 2), "csv");
    EXPECT_EQ(quote.requests, 0);
}

TEST(FetchTextRaw, KeepsCaseAndTriesFourTimes)
{
    auto upper = [] { return std::unique_ptr<HttpClient>(std::make_unique<ScriptedClient>(std::deque { ok("ABC") })); };
    EXPECT_EQ(FetchTextRaw("http://x/", upper), "ABC");
    int requests = 0;
    auto counting = [&]() {
        struct Counting final : HttpClient {
            int* n;
            explicit Counting(int* c)
                : n(c)
            {
            }
            HttpResult get(const std::string&) override
            {
                ++*n;
                return failed();
            }
        };
        return std::unique_ptr<HttpClient>(std::make_unique<Counting>(&requests));
    };
    EXPECT_EQ(FetchTextRaw("http://x/", counting), "");
    EXPECT_EQ(requests, 4);
}

// ---- against the simulated market ---------------------------------------------------------

class SimFetchTest : public ::testing::Test {
protected:
    SimFetchTest() { m_market.start(0); }
    std::string quoteUrl(const std::string& codes) { return m_market.baseUrl() + "/q=" + codes; }
    SimulatedMarket m_market;
};

TEST_F(SimFetchTest, FaultsAreRetriedOrGiveUp)
{
    struct Case {
        Fault fault;
        int queued; // how many requests in a row get the fault
        bool textComes; // FetchText ends with text
        int requests; // requests the market saw
    };
    const Case cases[] = {
        { Fault::Http500, 1, true, 2 }, { Fault::Http500, 3, false, 3 }, { Fault::DropMidBody, 1, true, 2 },
        { Fault::DropMidBody, 3, false, 3 },
        { Fault::BadUtf8, 3, true, 1 }, // "=utf-8" in a GBK body: read as GBK at once
    };
    for (const auto& c : cases) {
        m_market.queueFaults(std::vector<Fault>(static_cast<std::size_t>(c.queued), c.fault));
        const auto before = m_market.requestCount();
        Fetcher f;
        std::string text = f.FetchText(quoteUrl("sh600000,sz000001"), 0);
        EXPECT_EQ(!text.empty(), c.textComes) << sim::FaultName(c.fault) << " x" << c.queued;
        EXPECT_EQ(m_market.requestCount() - before, static_cast<std::uint64_t>(c.requests))
            << sim::FaultName(c.fault) << " x" << c.queued;
        if (c.textComes) { // a dropped try leaves nothing in front of the good answer
            EXPECT_EQ(text.rfind("v_sh600000=", 0), 0u) << sim::FaultName(c.fault);
        }
        m_market.setFault(Fault::None);
    }
}

TEST_F(SimFetchTest, TimeOutEndsAHangingRequest)
{
    sim::SimOptions slow;
    slow.delay = std::chrono::milliseconds(1500);
    SimulatedMarket market(slow);
    market.start(0);
    market.setFault(Fault::Delay);
    HttpOptions options;
    options.totalTimeout = std::chrono::milliseconds(200);
    CurlHttpClient client(options);
    HttpResult r = client.get(market.baseUrl() + "/q=sh600000");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
}

TEST_F(SimFetchTest, CancellingEndsAWaitingFetchWithoutFurtherTries)
{
    sim::SimOptions slow;
    slow.delay = std::chrono::milliseconds(8000);
    SimulatedMarket market(slow);
    market.start(0);
    market.setFault(Fault::Delay);
    std::atomic<bool> cancel { false };
    Fetcher fetcher(&cancel);
    std::thread stopper([&] {
        // Cancel only once the market has the request, so the cancel ends a request under way.
        while (market.requestCount() == 0)
            std::this_thread::yield();
        cancel = true;
    });
    FetchOutcome o = fetcher.FetchTextDetailed(market.baseUrl() + "/q=sh600000", 0);
    stopper.join();
    EXPECT_EQ(o.text, "");
    EXPECT_EQ(o.tries, 1);
    EXPECT_EQ(market.requestCount(), 1u);
}

TEST_F(SimFetchTest, RefreshSurvivesEveryBadAnswer)
{
    TempDir dir;
    Database db = Database::create(dir.file("Data.db"));
    db.exec("INSERT INTO t_ss(code, name, cbj, cygf) VALUES ('sh600000', 'a', 1, 1), ('sz000001', 'b', 1, 1),"
            " ('sz000002', 'c', 1, 1)");
    Fetcher fetcher;
    HttpQuoteSource quotes(fetcher, m_market.baseUrl());
    StreakBook streaks;
    struct Case {
        Fault fault;
        int written; // watch-list rows written
        SkipReason reason;
    };
    const Case cases[] = {
        { Fault::FewerLines, 2, SkipReason::NoLine },
        { Fault::MoreLines, 3, SkipReason::CodeNotInBatch },
        { Fault::EmptyLineBetween, 3, SkipReason::EmptyLine },
        { Fault::NonNumericPrice, 2, SkipReason::NonNumericPrice },
        { Fault::NoneMatch, 2, SkipReason::CodeNotInBatch },
    };
    for (const auto& c : cases) {
        m_market.queueFaults({ c.fault });
        TickResult tick = RunMonitoringTick(db, quotes, streaks);
        ASSERT_TRUE(tick.ok()) << sim::FaultName(c.fault);
        EXPECT_EQ(tick.watchList.rowsWritten, c.written) << sim::FaultName(c.fault);
        ASSERT_FALSE(tick.watchList.skipped.empty()) << sim::FaultName(c.fault);
        bool found = false;
        for (const auto& s : tick.watchList.skipped)
            found = found || s.reason == c.reason;
        EXPECT_TRUE(found) << sim::FaultName(c.fault);
        EXPECT_EQ(tick.indices.rowsWritten, 4) << sim::FaultName(c.fault);
    }
    // Garbage writes nothing into any row and the tick still ends well.
    m_market.setFault(Fault::Garbage);
    TickResult tick = RunMonitoringTick(db, quotes, streaks);
    m_market.setFault(Fault::None);
    EXPECT_TRUE(tick.ok());
    EXPECT_EQ(tick.watchList.rowsWritten, 0);
}

// A loopback server whose paths redirect: "/to/<n>" counts down to "/final", "/away" names another
// host (the same server reached as "localhost"), "/file" leaves HTTP.
class RedirectServer final {
public:
    RedirectServer()
    {
        m_server.Get(R"(/to/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int n = std::stoi(req.matches[1]);
            res.set_redirect(n <= 1 ? "/final" : "/to/" + std::to_string(n - 1));
        });
        m_server.Get(
            "/final", [](const httplib::Request&, httplib::Response& res) { res.set_content("OK", "text/plain"); });
        m_server.Get("/away", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://localhost:" + std::to_string(m_port) + "/final");
        });
        m_server.Get(
            "/file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~RedirectServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

TEST(Redirects, OnlyToTheSameHostAndAtMostThree)
{
    RedirectServer server;
    struct Case {
        const char* path;
        bool followed;
    };
    const Case cases[] = {
        { "/to/1", true },
        { "/to/3", true },
        { "/to/4", false }, // one too many
        { "/away", false },
        { "/file", false },
    };
    std::vector<std::string> urls;
    for (const auto& c : cases) {
        CurlHttpClient client;
        HttpResult r = client.get(server.url(c.path));
        EXPECT_EQ(r.ok, c.followed) << c.path << ": " << r.error;
        EXPECT_EQ(r.body, c.followed ? "OK" : "") << c.path;
        urls.push_back(server.url(c.path));
    }
    // The concurrent fetch follows the same rule.
    ConcurrentHttpClient concurrent;
    const auto got = concurrent.getAll(urls, std::chrono::steady_clock::now() + std::chrono::seconds(10), 1);
    ASSERT_EQ(got.size(), std::size(cases));
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].result.ok, cases[i].followed) << cases[i].path << ": " << got[i].result.error;
}

TEST_F(SimFetchTest, BatchesAreFetchedTogetherAndRetried)
{
    Fetcher fetcher;
    HttpQuoteSource quotes(fetcher, m_market.baseUrl());
    m_market.queueFaults({ Fault::Http500, Fault::Http500 });
    const std::vector<std::string> lists { "sh600000", "sz000001", "sz000002,sh600036", "sh601398", "sz000651" };
    const auto answers = quotes.fetchQuoteBatches(lists);
    ASSERT_EQ(answers.size(), lists.size());
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const std::string first = lists[i].substr(0, lists[i].find(','));
        EXPECT_EQ(answers[i].text.rfind("v_" + first + "=", 0), 0u) << answers[i].failure; // each its own answer
    }
    EXPECT_EQ(m_market.requestCount(), lists.size() + 2);
}

TEST_F(SimFetchTest, TheTickBudgetEndsWaitingRequestsAndStopsTheTries)
{
    sim::SimOptions slow;
    slow.delay = std::chrono::milliseconds(6000);
    SimulatedMarket market(slow);
    market.start(0);
    market.setFault(Fault::Delay);
    Fetcher fetcher;
    HttpQuoteSource quotes(fetcher, market.baseUrl());
    // Far shorter than the market's delay: without a budget every answer would come, late.
    quotes.setDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(1000));
    const auto answers = quotes.fetchQuoteBatches({ "sh600000", "sz000001", "sz000002" });
    for (const auto& a : answers) {
        EXPECT_EQ(a.text, "");
        EXPECT_FALSE(a.failure.empty());
    }
    EXPECT_EQ(market.requestCount(), 3u); // one try each: the budget was spent by the first
}

TEST_F(SimFetchTest, CancelEndsEveryBatchInFlightAndTheTickWritesNothing)
{
    sim::SimOptions slow;
    slow.delay = std::chrono::milliseconds(8000);
    SimulatedMarket market(slow);
    market.start(0);
    market.setFault(Fault::Delay);
    TempDir dir;
    Database db = Database::create(dir.file("Data.db"));
    db.exec("INSERT INTO t_ss(code, name) SELECT code, name FROM t_gp ORDER BY id LIMIT 400"); // seven batches
    std::atomic<bool> cancel { false };
    Fetcher fetcher(&cancel);
    HttpQuoteSource quotes(fetcher, market.baseUrl());
    std::thread stopper([&] {
        while (market.requestCount() < 4) // four batches in flight to the one host
            std::this_thread::yield();
        cancel = true; // "停止监控"
    });
    StreakBook streaks;
    TickResult tick = RunMonitoringTick(db, quotes, streaks);
    stopper.join();
    EXPECT_TRUE(tick.cancelled);
    EXPECT_EQ(tick.watchList.rowsWritten, 0);
    EXPECT_EQ(tick.indices.requests, 0);
    EXPECT_EQ(market.requestCount(), 4u); // at most four at once, and no try after the cancel
}

} // namespace
