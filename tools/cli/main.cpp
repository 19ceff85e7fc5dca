// tolvanik-cli: the core from a terminal.
#include "CalendarCommands.h"
#include "DemoDatabase.h"
#include "SimulatedMarket.h"
#include "TableCommands.h"

#include "quotes/Fetch.h"
#include "quotes/QuoteSource.h"
#include "quotes/Refresh.h"
#include "quotes/ServiceConfig.h"
#include "stocks/PinyinInitials.h"
#include "stocks/StockSearch.h"
#include "stocks/WatchList.h"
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

constexpr int kOk = 0;
constexpr int kError = 1;
constexpr int kUsage = 2;

const char* kUsageText = "usage: tolvanik-cli [--db PATH] [--demo] COMMAND [ARGS]\n"
                         "commands:\n"
                         "  init-db PATH                 create a database (refuses to overwrite)\n"
                         "  list                         the watch list, tab-separated\n"
                         "  indices                      the market indices, tab-separated\n"
                         "  add CODE [--cost X] [--shares N] [--rise X] [--fall X] [--turnover X]\n"
                         "  refresh                      one monitoring tick\n"
                         "  watch [--ticks N]            ticks every 1500 ms after the previous one ended\n"
                         "  pinyin TEXT...               pinyin initials, one line per argument\n"
                         "  update-pinyin                recompute the initials of every master-list row\n"
                         "  lunar DATE... | lunar --from DATE --to DATE\n"
                         "  trading-day DATE...\n";

struct Options {
    std::optional<std::string> dbPath;
    bool demo = false;
    std::string command;
    std::vector<std::string> args;
};

struct UsageError {
    std::string message;
};

// The in-process simulated market and the demo database, when --demo is given.
struct DemoMarket {
    std::unique_ptr<sim::SimulatedMarket> market;
};

std::string databasePath(const Options& o)
{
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
    demo.market = std::make_unique<sim::SimulatedMarket>();
    demo.market->start(0);
    const std::string base = demo.market->baseUrl();
    ::setenv("TOLVANIK_QUOTE_URL", base.c_str(), 1);
    ::setenv("TOLVANIK_HISTORY_URL", base.c_str(), 1);
    ::setenv("TOLVANIK_TRADES_URL", base.c_str(), 1);
    if (!o.dbPath)
        sim::EnsureDemoDatabase(sim::DefaultDemoDatabasePath(), *demo.market);
}

std::string takeValue(std::vector<std::string>& args, std::size_t& i, const std::string& flag)
{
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
    for (const auto& [name, value] : { std::pair { "--cost", &s.cost }, { "--shares", &s.shares },
             { "--rise", &s.rise }, { "--fall", &s.fall }, { "--turnover", &s.turnover } }) {
        if (UserValue checked = ParseUserValue(name, *value); !checked.ok())
            throw std::runtime_error(checked.error);
    }
    return a;
}

int cmdAdd(Database& db, const AddArguments& a)
{
    switch (AddToWatchList(db, a.code, a.settings)) {
    case AddOutcome::Added:
        std::cout << "added " << a.code << "\n";
        return kOk;
    case AddOutcome::AlreadyListed:
        std::cerr << "已添加\n";
        return kError;
    case AddOutcome::UnknownCode:
        std::cerr << "unknown stock code: " << a.code << "\n";
        return kError;
    }
    return kError;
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
    printSkipped(tick.watchList.skipped);
    printSkipped(tick.indices.skipped);
    for (const auto& f : tick.watchList.fetchFailures)
        std::cout << "no answer\t" << f << "\n";
    for (const auto& f : tick.indices.fetchFailures)
        std::cout << "no answer\t" << f << "\n";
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

long parseWatch(std::vector<std::string> args)
{
    long ticks = -1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--ticks") {
            const std::string v = takeValue(args, i, args[i]);
            int n = 0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (ec != std::errc() || end != v.data() + v.size() || n < 1)
                throw UsageError { "--ticks needs a positive number up to " + std::to_string(INT_MAX) };
            ticks = n;
        } else {
            throw UsageError { "unknown option " + args[i] };
        }
    }
    return ticks;
}

int cmdWatch(Database& db, long ticks)
{
    Fetcher fetcher;
    HttpQuoteSource quotes(fetcher, QuoteServiceUrl());
    StreakBook streaks;
    ResetIndexStreaks(db);
    const bool tty = ::isatty(STDOUT_FILENO);
    for (long n = 1; ticks < 0 || n <= ticks; ++n) {
        TickResult tick = RunMonitoringTick(db, quotes, streaks);
        TrimWorkingSet();
        if (tty)
            std::cout << "\x1b[H\x1b[2J";
        else if (n > 1)
            std::cout << "\n";
        std::cout << "tick " << n << "  " << tick.summary() << "\n";
        if (auto note = tick.note(); !note.empty())
            std::cout << note << "\n";
        PrintWatchTable(db, std::cout);
        PrintIndexStrip(db, std::cout);
        std::cout.flush();
        if (tick.databaseError) {
            std::cerr << *tick.databaseError << "\n";
            return kError;
        }
        if (ticks < 0 || n < ticks)
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    return kOk;
}

int run(Options& o)
{
    const std::string& c = o.command;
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

    static const char* kDatabaseCommands[] = { "list", "indices", "add", "refresh", "watch", "update-pinyin" };
    bool known = false;
    for (const char* k : kDatabaseCommands)
        known = known || c == k;
    if (!known)
        throw UsageError { "unknown command " + c };

    // Wrong usage is told before anything is opened.
    std::optional<AddArguments> add;
    long ticks = -1;
    if (c == "add")
        add = parseAdd(o.args);
    else if (c == "watch")
        ticks = parseWatch(o.args);
    else if (!o.args.empty())
        throw UsageError { c + " takes no arguments" };

    DemoMarket demo;
    startDemo(o, demo);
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
        return cmdWatch(db, ticks);
    // update-pinyin
    std::cout << "updated " << UpdatePinyinInitials(db) << " rows\n";
    return kOk;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    try {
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
