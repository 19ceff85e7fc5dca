// tolvanik-cli: the core from a terminal.
#include "AlertCommands.h"
#include "CalendarCommands.h"
#include "DemoDatabase.h"
#include "HistoryCommands.h"
#include "SimulatedMarket.h"
#include "TableCommands.h"
#include "TradeCommands.h"
#include "WatchListCommands.h"

#include "calendar/MarketSession.h"
#include "quotes/Fetch.h"
#include "quotes/QuoteSource.h"
#include "quotes/Refresh.h"
#include "quotes/ServiceConfig.h"
#include "stocks/PinyinInitials.h"
#include "stocks/StockSearch.h"
#include "stocks/WatchList.h"
#include "stocks/WatchListEditing.h"
#include "store/Database.h"
#include "store/Number.h"

#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tolvanik;

namespace {

// Exit statuses: 0 for success, 1 for a failure while running, 2 for wrong usage. main maps
// UsageError to 2 and any other std::exception to 1.
constexpr int kOk = 0;
constexpr int kError = 1;
constexpr int kUsage = 2;

// Printed on -h or --help, and after every usage error.
const char* kUsageText
    = "usage: tolvanik-cli [--db PATH] [--demo] COMMAND [ARGS]\n"
      "commands:\n"
      "  init-db PATH                 create a database (refuses to overwrite)\n"
      "  list                         the watch list, tab-separated\n"
      "  indices                      the market indices, tab-separated\n"
      "  add CODE [--cost X] [--shares N] [--rise X] [--fall X] [--turnover X]\n"
      "  edit CODE [--cost X] [--shares N] [--rise X] [--fall X] [--turnover X]\n"
      "  remove CODE                  remove a stock and its daily history\n"
      "  clear --yes                  empty the watch list and all daily history\n"
      "  conditions                   the alert conditions, tab-separated\n"
      "  suggest CODE                 suggested alert values for a watch-list stock\n"
      "  refresh                      one monitoring tick\n"
      "  watch [--ticks N] [--always] ticks every 1500 ms after the previous one ended; outside\n"
      "                               market hours once a minute unless --always\n"
      "  pinyin TEXT...               pinyin initials, one line per argument\n"
      "  update-pinyin                recompute the initials of every master-list row\n"
      "  lunar DATE... | lunar --from DATE --to DATE\n"
      "  trading-day DATE...\n"
      "  trades CODE [--days N] | trades CODE --show\n"
      "  history CODE [--show]        fetch and store 60 days of history / show the stored days\n"
      "  averages [CODE]              recompute the moving averages of one or every watch-list stock\n";

// Global options come before the command; args holds everything after the command, which main does
// not read.
struct Options {
    std::optional<std::string> dbPath;
    bool demo = false;
    std::string command;
    std::vector<std::string> args;
};

// Thrown for wrong usage before a command runs; main prints its message followed by the usage text
// and exits with 2.
struct UsageError {
    std::string message;
};

// The in-process simulated market and the demo database, when --demo is given.
struct DemoMarket {
    // Owning the market keeps it running for as long as the DemoMarket lives, so each caller
    // declares one in the same scope as the database it uses.
    std::unique_ptr<sim::SimulatedMarket> market;
};

std::string databasePath(const Options& o)
{
    // An explicit --db path beats --demo, which beats the default path; with --demo --db PATH the
    // database is PATH while requests still go to the simulated market.
    if (o.dbPath)
        return *o.dbPath;
    if (o.demo)
        return sim::DefaultDemoDatabasePath();
    return DefaultDatabasePath();
}

void startDemo(const Options& o, DemoMarket& demo)
{
    if (!o.demo)
        return;
    // The market starts before UseOneServiceForAll points every service at its base URL, and
    // before the demo database is seeded, since seeding reads the market's base prices.
    demo.market = std::make_unique<sim::SimulatedMarket>();
    demo.market->start(0);
    UseOneServiceForAll(demo.market->baseUrl());
    // Seeding happens only on the default demo path; EnsureDemoDatabase leaves an existing file as
    // it is, and a --db path is never seeded.
    if (!o.dbPath)
        sim::EnsureDemoDatabase(sim::DefaultDemoDatabasePath(), *demo.market);
}

std::string takeValue(std::vector<std::string>& args, std::size_t& i, const std::string& flag)
{
    // i moves past the value, so the caller's loop resumes at the next flag; a flag in last place
    // throws instead of reading past args.
    if (i + 1 >= args.size())
        throw UsageError { flag + " needs a value" };
    return args[++i];
}

struct AddArguments {
    std::string code;
    StockSettings settings;
};

AddArguments parseAdd(std::vector<std::string> args)
{
    // The code must come first; an option in that place is wrong usage.
    if (args.empty() || args[0].rfind("--", 0) == 0)
        throw UsageError { "add needs a CODE" };
    AddArguments a;
    a.code = args[0];
    StockSettings& s = a.settings;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--cost")
            s.cost = takeValue(args, i, flag);
        else if (flag == "--shares")
            s.shares = takeValue(args, i, flag);
        else if (flag == "--rise")
            s.rise = takeValue(args, i, flag);
        else if (flag == "--fall")
            s.fall = takeValue(args, i, flag);
        else if (flag == "--turnover")
            s.turnover = takeValue(args, i, flag);
        else
            throw UsageError { "unknown option " + flag };
    }
    // Values are checked only after every flag has been read, each by ParseUserValue under its
    // flag name. A bad value throws std::runtime_error rather than UsageError, so it exits with 1
    // and without the usage text, while unknown flags and missing values exit with 2.
    for (const auto& [name, value] : { std::pair { "--cost", &s.cost }, { "--shares", &s.shares },
             { "--rise", &s.rise }, { "--fall", &s.fall }, { "--turnover", &s.turnover } }) {
        if (UserValue checked = ParseUserValue(name, *value); !checked.ok())
            throw std::runtime_error(checked.error);
    }
    return a;
}

int cmdAdd(Database& db, const AddArguments& a)
{
    // A failure from AddStockWithSettings is reported on stderr with status 1.
    EditResult r = AddStockWithSettings(db, a.code, a.settings);
    if (!r.ok()) {
        std::cerr << r.message << "\n";
        return kError;
    }
    std::cout << "added " << a.code << "\n";
    return kOk;
}

void printSkipped(const std::vector<SkippedLine>& skipped)
{
    for (const auto& s : skipped) {
        std::cout << "skipped\t" << (s.code.empty() ? "-" : s.code) << "\tline " << s.line << "\t"
                  << SkipReasonText(s.reason) << "\n";
    }
}

int cmdRefresh(Database& db)
{
    Fetcher fetcher;
    HttpQuoteSource quotes(fetcher, QuoteServiceUrl());
    StreakBook streaks;
    ResetIndexStreaks(db); // a run of one tick: its streaks start from nothing, as the stocks' do
    TickResult tick = RunMonitoringTick(db, quotes, streaks);
    TrimWorkingSet();
    std::cout << tick.summary() << "\n";
    // Skipped lines and unanswered requests are printed before the status is decided, so they show
    // even when the tick fails.
    printSkipped(tick.watchList.skipped);
    printSkipped(tick.indices.skipped);
    for (const auto& f : tick.watchList.fetchFailures)
        std::cout << "no answer\t" << f << "\n";
    for (const auto& f : tick.indices.fetchFailures)
        std::cout << "no answer\t" << f << "\n";
    // A database error is checked before request failures; some failed requests alone still give
    // 0.
    if (tick.databaseError) {
        std::cerr << *tick.databaseError << "\n";
        return kError;
    }
    if (tick.everyRequestFailed()) {
        std::cerr << "every request of the tick failed\n";
        return kError;
    }
    return kOk;
}

long parseWatch(std::vector<std::string> args, bool& always)
{
    // -1 stands for no limit, so watch runs until it is interrupted.
    long ticks = -1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--ticks") {
            const std::string v = takeValue(args, i, args[i]);
            int n = 0;
            // Parsing into an int refuses "0", negatives, trailing characters such as "5x" and
            // values past INT_MAX. A repeated --ticks keeps the last value.
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (ec != std::errc() || end != v.data() + v.size() || n < 1)
                throw UsageError { "--ticks needs a positive number up to " + std::to_string(INT_MAX) };
            ticks = n;
        } else if (args[i] == "--always") {
            always = true;
        } else {
            throw UsageError { "unknown option " + args[i] };
        }
    }
    return ticks;
}

int cmdWatch(Database& db, long ticks, bool always)
{
    // The real provider is asked once a minute while the market is closed; a test or demo market
    // trades at any hour.
    const bool followMarketHours = !always && QuotesFromPublicService();
    Fetcher fetcher;
    HttpQuoteSource quotes(fetcher, QuoteServiceUrl());
    StreakBook streaks;
    ResetIndexStreaks(db);
    // On a terminal each tick moves the cursor home and clears the screen, so the table redraws in
    // place; piped output gets a blank line between ticks instead.
    const bool tty = ::isatty(STDOUT_FILENO);
    for (long n = 1; ticks < 0 || n <= ticks; ++n) {
        // One StreakBook lives across the loop, so streaks build up from tick to tick within a
        // run.
        TickResult tick = RunMonitoringTick(db, quotes, streaks);
        TrimWorkingSet();
        if (tty)
            std::cout << "\x1b[H\x1b[2J";
        else if (n > 1)
            std::cout << "\n";
        const auto now = std::chrono::system_clock::now();
        // The closed mark shows only while market hours are followed; with --always or a
        // non-public quote service it never appears.
        const bool closed = followMarketHours && !IsMarketOpen(now);
        std::cout << "tick " << n << (closed ? "  休市  " : "  ") << tick.summary() << "\n";
        if (auto note = tick.note(); !note.empty())
            std::cout << note << "\n";
        PrintWatchTable(db, std::cout);
        PrintIndexStrip(db, std::cout);
        std::cout.flush();
        // A database error ends the loop with 1, after that tick's tables have been printed;
        // failed requests never stop it.
        if (tick.databaseError) {
            std::cerr << *tick.databaseError << "\n";
            return kError;
        }
        // There is no sleep after the last tick of a bounded run. While market hours are followed,
        // NextPollDelay picks the wait from the current time with 1500 ms as the open-market pace;
        // otherwise the wait is 1500 ms, counted from the end of the tick.
        if (ticks < 0 || n < ticks)
            std::this_thread::sleep_for(followMarketHours
                    ? NextPollDelay(std::chrono::system_clock::now(), std::chrono::milliseconds(1500))
                    : std::chrono::milliseconds(1500));
    }
    return kOk;
}

int run(Options& o)
{
    const std::string& c = o.command;
    // Commands that need no database are handled first, so they never start the demo market or
    // open a database.
    if (c == "pinyin") {
        if (o.args.empty())
            throw UsageError { "pinyin needs at least one TEXT" };
        for (const auto& a : o.args)
            std::cout << PinyinInitials(a) << "\n";
        return kOk;
    }
    if (c == "lunar")
        return cli::RunLunarCommand(o.args, std::cout, std::cerr);
    if (c == "trading-day")
        return cli::RunTradingDayCommand(o.args, std::cout, std::cerr);
    if (c == "init-db") {
        if (o.args.size() != 1)
            throw UsageError { "init-db needs exactly one PATH" };
        Database::create(o.args[0]);
        std::cout << "created " << o.args[0] << "\n";
        return kOk;
    }

    // Each parser is asked in turn, and the first that knows the command decides it. Its usage
    // error is thrown before the demo market starts or the database opens.
    for (auto parse : { cli::ParseWatchListCommand, cli::ParseAlertCommand }) {
        cli::ParsedCommand p = parse(c, o.args);
        if (!p.known)
            continue;
        if (!p.usageError.empty())
            throw UsageError { p.usageError };
        DemoMarket demo;
        startDemo(o, demo);
        Database db = Database::open(databasePath(o));
        return p.run(db, std::cout, std::cerr);
    }

    if (c == "trades") {
        DemoMarket demo;
        // The demo market and the database both live in this scope, so whatever the callback
        // creates outlives RunTradesCommand. The callback runs only after trades has accepted its
        // arguments, so a usage error opens nothing.
        std::optional<Database> db;
        return cli::RunTradesCommand(
            o.args,
            [&]() -> Database& {
                startDemo(o, demo);
                return db.emplace(Database::open(databasePath(o)));
            },
            std::cout, std::cerr);
    }

    // Every other command must be one of these, or it is wrong usage.
    static const char* kDatabaseCommands[]
        = { "list", "indices", "add", "refresh", "watch", "update-pinyin", "history", "averages" };
    bool known = false;
    for (const char* k : kDatabaseCommands)
        known = known || c == k;
    if (!known)
        throw UsageError { "unknown command " + c };

    // Wrong usage is told before anything is opened.
    std::optional<AddArguments> add;
    // The remaining commands' arguments are parsed here, before the demo starts or the database
    // opens, so wrong usage touches neither.
    long ticks = -1;
    bool always = false;
    if (c == "add")
        add = parseAdd(o.args);
    else if (c == "watch")
        ticks = parseWatch(o.args, always);
    else if (c == "history" || c == "averages") {
        if (auto error = cli::HistoryUsageError(c, o.args))
            throw UsageError { *error };
    } else if (!o.args.empty())
        throw UsageError { c + " takes no arguments" };

    DemoMarket demo;
    startDemo(o, demo);
    // The Database lives in this frame, and each command gets it by reference.
    Database db = Database::open(databasePath(o));
    if (c == "list") {
        PrintWatchList(db, std::cout);
        return kOk;
    }
    if (c == "indices") {
        PrintIndices(db, std::cout);
        return kOk;
    }
    if (c == "add")
        return cmdAdd(db, *add);
    if (c == "refresh")
        return cmdRefresh(db);
    if (c == "watch")
        return cmdWatch(db, ticks, always);
    if (c == "history" || c == "averages")
        return cli::RunHistoryCommand(db, c, o.args, std::cout, std::cerr);
    // update-pinyin
    std::cout << "updated " << UpdateAllPinyinInitials(db) << " rows\n";
    return kOk;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    try {
        // Global options are read only up to the first other argument, which becomes the command;
        // --db or --demo placed after the command go into args for that command.
        int i = 1;
        for (; i < argc; ++i) {
            std::string a = argv[i];
            if (a == "--db") {
                if (i + 1 >= argc)
                    throw UsageError { "--db needs a PATH" };
                o.dbPath = argv[++i];
            } else if (a == "--demo") {
                o.demo = true;
            } else if (a == "-h" || a == "--help") {
                std::cout << kUsageText;
                return kOk;
            } else {
                break;
            }
        }
        // A command line with nothing after the global options, such as --demo alone, is wrong
        // usage.
        if (i >= argc)
            throw UsageError { "no command given" };
        o.command = argv[i++];
        for (; i < argc; ++i)
            o.args.emplace_back(argv[i]);
        return run(o);
    } catch (const UsageError& e) {
        std::cerr << "tolvanik-cli: " << e.message << "\n" << kUsageText;
        return kUsage;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return kError;
    }
}
