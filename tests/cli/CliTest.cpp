// Runs the tolvanik-cli program itself, as a user would.
#include "SimulatedMarket.h"
#include "quotes/Refresh.h"
#include "store/Database.h"
#include "support/FakeQuoteSource.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

using namespace tolvanik::test;

namespace {

// status stays -1 when the child did not end by a normal exit, such as a signal.
struct CliRun {
    int status = -1;
    std::string out;
};

// Runs a shell command line, stderr folded into the output.
CliRun shell(const std::string& command)
{
    CliRun r;
    // "2>&1" folds error messages into the output, so the tests can search both in one string.
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    std::array<char, 4096> buf {};
    std::size_t n = 0;
    // Reads in 4096-byte chunks until fread returns 0 at end of the pipe.
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    // pclose returns a wait status, not the exit code, so the code is pulled out with the wait
    // macros.
    const int raw = ::pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

CliRun cli(const std::string& args, const std::string& environment = {})
{
    // Environment settings go through env so they reach only this child. TOLVANIK_CLI is the
    // program path defined by the build. Arguments pass through the shell as written, so callers
    // quote them themselves.
    return shell((environment.empty() ? "" : "env " + environment + " ") + std::string(TOLVANIK_CLI) + " " + args);
}

// Throughout these tests, exit status 0 means success, 1 a refusal or failure at run time, and 2
// wrong usage.
TEST(Cli, InitAddListAndExitStatuses)
{
    TempDir dir;
    // The Data folder does not exist yet, and init-db must still succeed there.
    const std::string db = dir.file("Data/Data.db");
    EXPECT_EQ(cli("init-db " + db).status, 0);
    // A second init-db on the same path must exit with 1.
    EXPECT_EQ(cli("init-db " + db).status, 1); // refuses to overwrite

    const std::string with = "--db " + db + " ";
    EXPECT_EQ(cli(with + "add sz000001 --cost 9.85 --shares 100 --rise 11 --fall 9").status, 0);
    // Adding a code already on the list exits with 1 and prints the already-added message.
    CliRun again = cli(with + "add sz000001");
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.out.find("已添加"), std::string::npos);
    // A code the program does not accept is refused with 1.
    EXPECT_EQ(cli(with + "add sz999999").status, 1);
    EXPECT_EQ(cli(with + "add sh600000 --cost abc").status, 1); // the database refuses the text

    CliRun list = cli(with + "list");
    EXPECT_EQ(list.status, 0);
    // Only the first line, the tab-separated header, is compared exactly.
    EXPECT_EQ(list.out.substr(0, list.out.find('\n')),
        "id\tcode\tname\tcheck\tcheck1\tcbj\tcygf\tjg\tdp\tzxj\tlr\tlzs\tlds\tcps\tqs\ttb");
    // Row with id 1: the two check flags set, then cost 9.85, shares 100, rise 11 and fall 9 in
    // column order; fields after those are not checked.
    EXPECT_NE(list.out.find("1\tsz000001\t平安银行\t1\t1\t9.85\t100\t11\t9\t"), std::string::npos) << list.out;

    CliRun indices = cli(with + "indices");
    EXPECT_EQ(indices.out.substr(0, indices.out.find('\n')), "code\tname\tzs\tzde\tzdf\tscj\tlzs\tlds\tcps");
    EXPECT_NE(indices.out.find("sz399006\t创业"), std::string::npos);

    // list against a database that does not exist fails with 1 rather than creating one.
    EXPECT_EQ(cli("--db " + dir.file("missing.db") + " list").status, 1);
    // An unknown command, add without a code, and no command at all are usage errors.
    EXPECT_EQ(cli("frobnicate").status, 2);
    EXPECT_EQ(cli("add").status, 2);
    EXPECT_EQ(cli("").status, 2);
}

// Without --db, the program must find its own database whatever the working folder is.
TEST(Cli, FindsItsDatabaseBesideTheProgramFromAnyFolder)
{
    TempDir elsewhere;
    // Run from the test's own working folder, this gives the reference output.
    CliRun r = cli("indices");
    // The same command run from inside an empty folder must give identical output, so the database
    // cannot be located relative to the working folder.
    const std::string command = "cd " + elsewhere.path().string() + " && " + TOLVANIK_CLI + " indices 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf {};
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    const int raw = ::pclose(p);
    EXPECT_EQ(WEXITSTATUS(raw), 0) << out;
    EXPECT_EQ(out, r.out);
    EXPECT_NE(out.find("sh000001\t上证"), std::string::npos) << out;
}

TEST(Cli, PinyinOneLinePerArgument)
{
    // One output line per argument. The quotes keep the shell from expanding the '*'. Letters and
    // symbols such as '*', 'ST' and the full-width 'Ａ' pass through unchanged, and only Han
    // characters become initials.
    CliRun r = cli("pinyin 平安银行 万科A '*ST金泰' 深发展Ａ");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "PAYX\nWKA\n*STJT\nSFZＡ\n");
}

// --demo swaps in the in-process simulated market, so refresh and watch need no network.
TEST(Cli, DemoRefreshAndWatchAgainstTheInProcessMarket)
{
    TempDir dir;
    const std::string db = dir.file("Demo.db");
    // --demo with --db: the simulated market, with the given database.
    ASSERT_EQ(cli("init-db " + db).status, 0);
    ASSERT_EQ(cli("--db " + db + " add sh600519 --cost 1 --shares 1").status, 0);
    CliRun r = cli("--demo --db " + db + " refresh");
    EXPECT_EQ(r.status, 0) << r.out;
    // The refresh summary must count the one stock added.
    EXPECT_NE(r.out.find("更新 1 只"), std::string::npos) << r.out;
    CliRun w = cli("--demo --db " + db + " watch --ticks 2");
    EXPECT_EQ(w.status, 0) << w.out;
    EXPECT_NE(w.out.find("tick 2"), std::string::npos) << w.out;
    EXPECT_NE(w.out.find("sh600519"), std::string::npos) << w.out;
    // The closed-market text must never appear, whatever the time the test runs.
    EXPECT_EQ(w.out.find("休市"), std::string::npos) << "the simulated market trades at any hour";
    // --always with one tick must also finish with status 0.
    CliRun always = cli("--demo --db " + db + " watch --always --ticks 1");
    EXPECT_EQ(always.status, 0) << always.out;
    EXPECT_NE(always.out.find("tick 1"), std::string::npos) << always.out;
}

TEST(Cli, EditRemoveClearWithTheirExitStatuses)
{
    TempDir dir;
    const std::string db = dir.file("Data.db");
    ASSERT_EQ(cli("init-db " + db).status, 0);
    const std::string with = "--db " + db + " ";
    ASSERT_EQ(cli(with + "add sz000001 --cost 9.85 --shares 100 --rise 11 --fall 9 --turnover 2").status, 0);
    ASSERT_EQ(cli(with + "add sh600000").status, 0);

    // edit changes only the named fields; the list then shows shares 200 and rise 11.5 while cost
    // 9.85 and fall 9 stay.
    EXPECT_EQ(cli(with + "edit sz000001 --rise 11.5 --shares 200").status, 0);
    CliRun list = cli(with + "list");
    EXPECT_NE(list.out.find("\tsz000001\t平安银行\t1\t1\t9.85\t200\t11.5\t9\t"), std::string::npos) << list.out;
    // The shell joins 'it' and 's' into the single argument its, which is not a number, so the
    // message names the cost.
    CliRun bad = cli(with + "edit sz000001 --cost 'it''s'");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.out.find("成本价不是数字"), std::string::npos) << bad.out;
    EXPECT_EQ(cli(with + "edit sh600519 --cost 1").status, 1); // not on the list
    // A missing code, a missing value and an unknown option are usage errors, unlike the stock not
    // on the list above.
    EXPECT_EQ(cli(with + "edit").status, 2);
    EXPECT_EQ(cli(with + "edit sz000001 --cost").status, 2);
    EXPECT_EQ(cli(with + "edit sz000001 --price 1").status, 2);

    EXPECT_EQ(cli(with + "remove sh600000").status, 0);
    // Removing the same code twice: the second finds nothing and exits with 1.
    EXPECT_EQ(cli(with + "remove sh600000").status, 1);
    EXPECT_EQ(cli(with + "remove").status, 2);
    EXPECT_EQ(cli(with + "list").out.find("sh600000"), std::string::npos);

    // Without --yes the command is a usage error and the list keeps its row.
    EXPECT_EQ(cli(with + "clear").status, 2); // refused without --yes
    EXPECT_NE(cli(with + "list").out.find("sz000001"), std::string::npos);
    EXPECT_EQ(cli(with + "clear --yes").status, 0);
    EXPECT_EQ(cli(with + "list").out.find("sz000001"), std::string::npos);
}

TEST(Cli, ConditionsAndSuggestions)
{
    TempDir dir;
    const std::string db = dir.file("Data.db");
    ASSERT_EQ(cli("init-db " + db).status, 0);
    const std::string with = "--db " + db + " ";
    ASSERT_EQ(cli(with + "add sz000001 --cost 10.5").status, 0);

    // With no conditions stored, the output is only the header: the text up to the first tab after
    // position 3 covers the first two titles, and a single newline means no rows.
    CliRun empty = cli(with + "conditions");
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out.substr(0, empty.out.find('\t', 3)), "id\tcode");
    EXPECT_EQ(std::count(empty.out.begin(), empty.out.end(), '\n'), 1);

    CliRun s = cli(with + "suggest sz000001");
    EXPECT_EQ(s.status, 0) << s.out;
    // One name and value per line. With only --cost 10.5 set, the two cost-based values are the
    // only non-zero lines.
    EXPECT_EQ(s.out,
        "zgkpj\t0\ndpkpj\t0\nzgkpjzf\t0\ndpkpjzf\t0\nzgcbj\t10.81\ndpcbj\t10.29\nzjzdj\t0\nzjzgj\t0\n"
        "dtjce\t0\nmcjce\t0\nmrjce\t0\n");
    // A stock not on the list is refused with 1; a missing code or an extra argument to conditions
    // is a usage error.
    EXPECT_EQ(cli(with + "suggest sh600000").status, 1);
    EXPECT_EQ(cli(with + "suggest").status, 2);
    EXPECT_EQ(cli(with + "conditions x").status, 2);
}

TEST(Cli, TradesWalkShowAndBadDayCount)
{
    TempDir dir;
    const std::string db = dir.file("Demo.db");
    ASSERT_EQ(cli("init-db " + db).status, 0);
    ASSERT_EQ(cli("--db " + db + " add sh600036 --cost 1 --shares 1").status, 0);
    // One day of trades in demo mode: the progress must start, reach step 2 of 2, and report
    // completion.
    CliRun walk = cli("--demo --db " + db + " trades sh600036 --days 1");
    EXPECT_EQ(walk.status, 0) << walk.out;
    EXPECT_NE(walk.out.find("正在获取"), std::string::npos) << walk.out;
    EXPECT_NE(walk.out.find("（2/2） fetched"), std::string::npos) << walk.out;
    EXPECT_NE(walk.out.find("下载完成"), std::string::npos) << walk.out;
    // --show runs without --demo, so it reads only what the walk stored in the database.
    CliRun show = cli("--db " + db + " trades sh600036 --show");
    EXPECT_EQ(show.status, 0) << show.out;
    EXPECT_NE(show.out.find("买盘"), std::string::npos) << show.out;
    // Day counts must lie in 1 to 120; 121 is a usage error whose message states the range.
    CliRun bad = cli("--db " + db + " trades sh600036 --days 121");
    EXPECT_EQ(bad.status, 2) << bad.out;
    EXPECT_NE(bad.out.find("1 到 120"), std::string::npos) << bad.out;
}

TEST(Cli, HistoryAndAveragesOfWatchListStocks)
{
    TempDir dir;
    const std::string db = dir.file("Demo.db");
    ASSERT_EQ(cli("init-db " + db).status, 0);
    ASSERT_EQ(cli("--db " + db + " add sh600036").status, 0);
    const std::string with = "--demo --db " + db + " ";

    CliRun history = cli(with + "history sh600036");
    EXPECT_EQ(history.status, 0) << history.out;
    // history reports rows stored and lines skipped, then prints the moving-average table with a
    // row for the stock.
    EXPECT_NE(history.out.find("rows stored, 0 lines skipped"), std::string::npos) << history.out;
    EXPECT_NE(history.out.find("code\tname\tk5\tk10\tk15\tk20\tk25\tk30\tk60\nsh600036\t招商银行\t"), std::string::npos)
        << history.out;

    CliRun show = cli(with + "history sh600036 --show");
    EXPECT_EQ(show.status, 0);
    EXPECT_EQ(show.out.substr(0, show.out.find('\n')), "ddate\tce\tspj\tzgj\tzdj\tkpj\tzspj\tcjl\tcje\tzde\tzdf\tfsl");
    const std::size_t first = show.out.find('\n') + 1;
    const std::size_t second = show.out.find('\n', first) + 1;
    // The first ten characters of each data row are its ddate; compared as text, the first row
    // must be later than the second.
    EXPECT_GT(show.out.substr(first, 10), show.out.substr(second, 10)) << show.out; // newest first

    // averages runs without --demo, so it works from the bars history stored.
    CliRun averages = cli("--db " + db + " averages");
    EXPECT_EQ(averages.status, 0);
    EXPECT_NE(averages.out.find("sh600036\t招商银行\t"), std::string::npos) << averages.out;

    // Only watch-list stocks; wrong usage is told as such.
    EXPECT_EQ(cli(with + "history sz000001").status, 1);
    EXPECT_EQ(cli("--db " + db + " averages sz000001").status, 1);
    EXPECT_EQ(cli(with + "history").status, 2);
    EXPECT_EQ(cli(with + "history sh600036 --all").status, 2);
}

TEST(Cli, HistoryWithoutAHistoryServiceAsksTheLiveDailyBars)
{
    TempDir dir;
    const std::string db = dir.file("Data.db");
    ASSERT_EQ(cli("init-db " + db).status, 0);
    ASSERT_EQ(cli("--db " + db + " add sh688981").status, 0);
    // The in-process market stands in for the live daily-bar provider.
    tolvanik::sim::SimulatedMarket market; // serves the daily bars at the live provider's path
    market.start(0);
    // An empty TOLVANIK_HISTORY_URL turns the history service off, and TOLVANIK_KLINE_URL points
    // the daily-bar requests at the simulated market.
    CliRun r = cli("--db " + db + " history sh688981", "TOLVANIK_HISTORY_URL= TOLVANIK_KLINE_URL=" + market.baseUrl());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("rows stored"), std::string::npos) << r.out;
    // At least one request must have reached the simulated market, so the rows came from it.
    EXPECT_GT(market.requestCount(), 0u);
}

TEST(Cli, WrongNumbersAreRefusedByName)
{
    TempDir dir;
    const std::string db = dir.file("Data.db");
    ASSERT_EQ(cli("init-db " + db).status, 0);
    const std::string with = "--db " + db + " ";
    struct Case {
        std::string args;
        int status;
        std::string says;
    };
    // Each bad number must fail and name its option: 1e400 overflows a double, 100000 nines is far
    // too long, plus shares below zero, nan and a doubled sign. The --ticks values are usage
    // errors (status 2): 2147483648 is one past the largest 32-bit int, and 0 is refused as well.
    const Case cases[] = {
        { "add sz000001 --cost 1e400", 1, "--cost" },
        { "add sz000001 --rise " + std::string(100000, '9'), 1, "--rise" },
        { "add sz000001 --shares -5", 1, "--shares" },
        { "add sz000001 --fall nan", 1, "--fall" },
        { "add sz000001 --turnover +-5", 1, "--turnover" },
        { "watch --ticks 99999999999", 2, "--ticks" },
        { "watch --ticks 2147483648", 2, "--ticks" },
        { "watch --ticks 0", 2, "--ticks" },
    };
    for (const auto& c : cases) {
        CliRun r = cli(with + c.args);
        EXPECT_EQ(r.status, c.status) << c.args.substr(0, 40) << "\n" << r.out.substr(0, 300);
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out.substr(0, 300);
    }
    // Every failed add must leave the list without the stock.
    EXPECT_EQ(cli(with + "list").out.find("sz000001"), std::string::npos); // nothing was added
}

TEST(Cli, InitDbRefusesAnEmptyPathAndCreatesNothing)
{
    TempDir dir;
    // Run inside an empty folder, so any file or folder the refused command created would show
    // there.
    EXPECT_EQ(shell("cd " + dir.path().string() + " && " + TOLVANIK_CLI + " init-db ''").status, 1);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Cli, RefreshFailsWhenNoRequestGotAnAnswer)
{
    TempDir dir;
    const std::string db = dir.file("Data.db");
    ASSERT_EQ(cli("init-db " + db).status, 0);
    // Port 1 is privileged: no test or program of this user listens there.
    CliRun r = shell("TOLVANIK_QUOTE_URL=http://127.0.0.1:1 " + std::string(TOLVANIK_CLI) + " --db " + db + " refresh");
    EXPECT_EQ(r.status, 1) << r.out;
    // When no request gets an answer, refresh exits with 1 and says every request failed.
    EXPECT_NE(r.out.find("every request"), std::string::npos) << r.out;
}

// Streak counts of 7 are stored before one refresh; afterwards no index may have more than one
// counted tick, so refresh starts the streaks over instead of adding to stored values.
TEST(Cli, RefreshStartsTheIndexStreaksAfresh)
{
    TempDir dir;
    const std::string db = dir.file("Demo.db");
    ASSERT_EQ(cli("init-db " + db).status, 0);
    {
        tolvanik::Database d = tolvanik::Database::open(db);
        d.exec("UPDATE t_ss_dp SET lzs = 7, lds = 7, cps = 7");
    }
    ASSERT_EQ(cli("--demo --db " + db + " refresh").status, 0);
    tolvanik::Database d = tolvanik::Database::open(db);
    auto st = d.prepare("SELECT max(lzs + lds + cps) FROM t_ss_dp");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.integer(0), 1); // one tick: a single rise, fall or unchanged
}

// Two hundred CLI adds run while another thread ticks back to back on its own connection, and
// neither side may fail.
TEST(Cli, AddsBesideARunningTickNeverFail)
{
    TempDir dir;
    const std::string path = dir.file("Data.db");
    ASSERT_EQ(cli("init-db " + path).status, 0);
    std::vector<std::string> codes;
    {
        tolvanik::Database db = tolvanik::Database::open(path);
        auto st = db.prepare("SELECT code FROM t_gp ORDER BY id LIMIT 210");
        while (st.step())
            codes.push_back(st.text(0));
        // The watch list starts with 100 stocks, so every tick has quotes to write.
        db.exec("INSERT INTO t_ss(code, name) SELECT code, name FROM t_gp ORDER BY id DESC LIMIT 100");
    }
    ASSERT_EQ(codes.size(), 210u);
    // The window's monitoring: ticks on their own connection, one after another, writing all along.
    std::atomic<bool> stop { false };
    std::atomic<int> ticks { 0 };
    std::string tickError;
    std::thread monitor([&] {
        tolvanik::Database db = tolvanik::Database::open(path);
        tolvanik::StreakBook streaks;
        int n = 0;
        // Prices cycle through 10 to 16 with the tick count, so each tick writes changed values.
        tolvanik::test::FakeQuoteSource quotes([&n](const std::vector<std::string>& batch) {
            std::string text;
            for (const auto& c : batch)
                text += tolvanik::test::QuoteLine(c, std::to_string(10 + n % 7)) + "\n";
            return text;
        });
        while (!stop) {
            ++n;
            tolvanik::TickResult tick = tolvanik::RunMonitoringTick(db, quotes, streaks);
            // A failed tick stores its database error and ends the thread; the check after join
            // expects no error.
            if (!tick.ok()) {
                tickError = *tick.databaseError;
                return;
            }
            ++ticks;
        }
    });
    int failures = 0;
    std::string firstFailure;
    for (int i = 0; i < 200; ++i) {
        CliRun r = cli("--db " + path + " add " + codes[static_cast<std::size_t>(i)] + " --cost 1");
        // Counts every failed add but keeps the output of the first only.
        if (r.status != 0 && failures++ == 0)
            firstFailure = r.out;
    }
    // Stop, then join, before reading tickError and ticks, so the thread's writes are finished.
    stop = true;
    monitor.join();
    EXPECT_EQ(failures, 0) << firstFailure;
    EXPECT_EQ(tickError, "");
    EXPECT_GT(ticks.load(), 0);
}

} // namespace
