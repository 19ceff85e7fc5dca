// One monitoring tick over 1,000 monitored stocks against tolvanik-sim running as a separate
// process on loopback: the refresh as built against the literal yardstick, by the client's CPU
// time per tick (the network wait costs no CPU), then resident-memory growth over 2,000 ticks.
#include "LiteralRefresh.h"

#include "quotes/Fetch.h"
#include "quotes/ProcessMemory.h"
#include "quotes/QuoteSource.h"
#include "quotes/Refresh.h"
#include "store/Database.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolvanik;

namespace {

// makeDatabase inserts at most this many rows, and every tick is checked for writing exactly this
// many.
constexpr int kStocks = 1000;

// This is the CPU time of the whole process, all threads included, so time spent blocked on the
// socket adds nothing.
double cpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// tolvanik-sim beside this program, started with --port 0; its first line is the port.
class SimProcess final {
public:
    // The child points its stdout at the pipe and execs the simulator. If exec fails it exits with
    // 127, and the parent then reads end-of-file and throws. The parent closes its write end so
    // that end-of-file can arrive.
    SimProcess()
    {
        const auto exe = std::filesystem::path(ExecutableDirectory()) / "tolvanik-sim";
        int fds[2];
        if (::pipe(fds) != 0)
            throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::execl(exe.c_str(), exe.c_str(), "--port", "0", "--seed", "7", static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        ::close(fds[1]);
        FILE* out = ::fdopen(fds[0], "r");
        char line[64] = {};
        if (!out || !std::fgets(line, sizeof line, out))
            throw std::runtime_error("tolvanik-sim did not start: " + exe.string());
        m_url = "http://127.0.0.1:" + std::to_string(std::atoi(line));
        // The read end is kept open until the destructor closes it.
        m_out = out;
    }
    // The destructor sends SIGTERM and then waits, so the child is reaped before the pipe is
    // closed.
    ~SimProcess()
    {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        if (m_out)
            std::fclose(m_out);
    }
    const std::string& url() const { return m_url; }

private:
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
    std::string m_url;
};

// Members are built in declaration order, so the simulator is already running when the constructor
// body creates the three databases.
struct Setup {
    Setup()
        : dir(std::filesystem::temp_directory_path() / ("tolvanik-bench-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(dir);
        ours = std::make_unique<Database>(makeDatabase("ours.db"));
        literal = std::make_unique<Database>(makeDatabase("literal.db"));
        // Each benchmark gets its own file, so rows written by one run are never read by another.
        literalDefaults = std::make_unique<Database>(makeDatabase("literal-defaults.db"));
        // SQLite as it comes: a rollback journal and a full sync at every commit.
        literalDefaults->exec("PRAGMA journal_mode=DELETE");
        literalDefaults->exec("PRAGMA synchronous=FULL");
    }
    ~Setup() { std::filesystem::remove_all(dir); }

    Database makeDatabase(const std::string& name)
    {
        // The INSERT draws on t_gp, which the created database must already hold. It skips codes
        // beginning with bj and sets cost 10, 100 shares, rise 20 and fall 5 on every row.
        Database db = Database::create((dir / name).string());
        db.exec("INSERT INTO t_ss(code, name, cbj, cygf, jg, dp)"
                " SELECT code, name, 10, 100, 20, 5 FROM t_gp WHERE code NOT LIKE 'bj%' ORDER BY id LIMIT "
            + std::to_string(kStocks));
        return db;
    }

    std::filesystem::path dir;
    SimProcess sim;
    std::unique_ptr<Database> ours;
    std::unique_ptr<Database> literal;
    std::unique_ptr<Database> literalDefaults;
};

Setup& setup()
{
    // This is built on first use, so one simulator and one set of databases serve every benchmark
    // and the memory run, and all are torn down at exit.
    static Setup s;
    return s;
}

// The benchmarks fill this and main reads it afterwards. A key is absent when its benchmark did
// not run.
std::map<std::string, double> g_cpuPerTick;

void BM_Tick(benchmark::State& state)
{
    Setup& s = setup();
    Fetcher fetcher;
    HttpQuoteSource quotes(fetcher, s.sim.url());
    StreakBook streaks;
    double total = 0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        TickResult tick = RunMonitoringTick(*s.ours, quotes, streaks);
        const double used = cpuSeconds() - start;
        // The iteration is still timed after the error is reported, and its CPU time is added to
        // the total.
        if (!tick.ok() || tick.watchList.rowsWritten != kStocks)
            state.SkipWithError("tick did not write every row");
        state.SetIterationTime(used);
        total += used;
    }
    // This is the mean CPU time per iteration, in seconds.
    g_cpuPerTick["built"] = total / static_cast<double>(state.iterations());
    state.counters["rows"] = kStocks;
}

// The literal refresh on one of the set-up's databases; records its CPU per tick under key.
void runLiteral(benchmark::State& state, Database& db, const char* key)
{
    CurlHttpClient client;
    double total = 0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        const int written = bench::LiteralRefreshWatchList(db, client, setup().sim.url());
        const double used = cpuSeconds() - start;
        if (written != kStocks)
            state.SkipWithError("literal tick did not write every row");
        state.SetIterationTime(used);
        total += used;
    }
    g_cpuPerTick[key] = total / static_cast<double>(state.iterations());
}

void BM_LiteralTick(benchmark::State& state) { runLiteral(state, *setup().literal, "literal"); }

// The literal refresh once more on a connection with SQLite's default journal: what autocommit
// per row costs when every commit is made durable (informational; the ratio uses the one above).
void BM_LiteralTickDefaultJournal(benchmark::State& state)
{
    runLiteral(state, *setup().literalDefaults, "literal-default-journal");
}

// The iteration counts are fixed: 100 here, 30 for the literal run, and 3 on the durable journal,
// where each commit is synced.
BENCHMARK(BM_Tick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_LiteralTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_LiteralTickDefaultJournal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The baseline is taken after 20 ticks so that warm-up allocation is not counted as growth. With
// fewer than 20 ticks the baseline stays 0 and the growth equals the final figure.
void memoryGrowth(int ticks)
{
    Setup& s = setup();
    Fetcher fetcher;
    HttpQuoteSource quotes(fetcher, s.sim.url());
    StreakBook streaks;
    long afterWarmUp = 0;
    for (int i = 1; i <= ticks; ++i) {
        RunMonitoringTick(*s.ours, quotes, streaks);
        TrimWorkingSet();
        if (i == 20)
            afterWarmUp = ResidentMemoryKiB();
    }
    const long end = ResidentMemoryKiB();
    std::printf("resident memory after 20 ticks: %ld KiB, after %d ticks: %ld KiB, growth %ld KiB\n", afterWarmUp,
        ticks, end, end - afterWarmUp);
}

} // namespace

int main(int argc, char** argv)
{
    int memoryTicks = 2000;
    for (int i = 1; i < argc; ++i) {
        // The offset 15 is the length of "--memory-ticks=". A value of 0 or less skips the memory
        // run.
        if (std::string(argv[i]).rfind("--memory-ticks=", 0) == 0)
            memoryTicks = std::atoi(argv[i] + 15);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratio is printed only when both the built and literal benchmarks ran. For example, 2 ms
    // built and 50 ms literal print 25.0x.
    if (g_cpuPerTick.count("built") && g_cpuPerTick.count("literal")) {
        const double built = g_cpuPerTick["built"] * 1e3;
        const double literal = g_cpuPerTick["literal"] * 1e3;
        std::printf("client CPU per %d-stock tick: %.2f ms built, %.2f ms literal, ratio %.1fx\n", kStocks, built,
            literal, literal / built);
        if (g_cpuPerTick.count("literal-default-journal")) {
            const double durable = g_cpuPerTick["literal-default-journal"] * 1e3;
            std::printf(
                "literal on SQLite's default journal: %.2f ms CPU per tick, ratio %.1fx\n", durable, durable / built);
        }
    }
    if (memoryTicks > 0)
        memoryGrowth(memoryTicks);
    return 0;
}
