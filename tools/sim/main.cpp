// tolvanik-sim: the simulated market as a process of its own, for benchmarks and manual runs.
#include "SimulatedMarket.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <pthread.h>
#include <string_view>

namespace {

// Printed to stdout for --help, and to stderr after each usage error.
constexpr const char* kUsage
    = "usage: tolvanik-sim [--port N] [--seed N] [--fault NAME] [--delay-ms N]\n"
      "  --port N      port on 127.0.0.1 (0, the default, picks a free one); printed as the first line\n"
      "  --seed N      seed of the deterministic quotes (default 1)\n"
      "  --fault NAME  misbehave on every request: none delay http500 drop garbage fewer-lines\n"
      "                more-lines empty-line non-numeric-price none-match bad-utf8\n"
      "  --delay-ms N  how long the delay fault waits (default 3000)\n"
      "Runs until SIGINT or SIGTERM. GET /_sim/fault?mode=NAME[&count=N] changes the fault while running.\n";

// Succeeds only if the whole text is a number that fits Number: "12x", "" and "-1" for an unsigned
// type all fail.
template <typename Number> bool ParseNumber(std::string_view text, Number& value)
{
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc {} && ptr == text.data() + text.size();
}

// Exit status 2 marks a command-line error and keeps it apart from status 1, a failure to start.
int UsageError(const char* message)
{
    std::fprintf(stderr, "tolvanik-sim: %s\n%s", message, kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    using tolvanik::sim::Fault;
    tolvanik::sim::SimOptions options;
    int port = 0;
    Fault fault = Fault::None;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Every option except --help takes a value, so a lone last argument, known or not, is an
        // error.
        if (i + 1 >= argc) {
            return UsageError("missing value or unknown option");
        }
        const std::string_view value = argv[++i];
        if (arg == "--port") {
            // ParseNumber already rejects values that do not fit int; the check here limits the
            // port to the valid port range.
            if (!ParseNumber(value, port) || port < 0 || port > 65535) {
                return UsageError("--port takes a number from 0 to 65535");
            }
        } else if (arg == "--seed") {
            if (!ParseNumber(value, options.seed)) {
                return UsageError("--seed takes a non-negative number");
            }
        } else if (arg == "--fault") {
            const auto parsed = tolvanik::sim::ParseFault(value);
            if (!parsed) {
                return UsageError("unknown fault name");
            }
            fault = *parsed;
        } else if (arg == "--delay-ms") {
            long long ms = 0;
            if (!ParseNumber(value, ms) || ms < 0) {
                return UsageError("--delay-ms takes a non-negative number");
            }
            options.delay = std::chrono::milliseconds(ms);
        } else {
            return UsageError("unknown option");
        }
    }

    // Block the stop signals before any thread starts, so that only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads started later inherit this mask, so the server threads never take these signals.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        tolvanik::sim::SimulatedMarket market(options);
        // Set before start() so that the first request already sees the fault.
        market.setFault(fault);
        const int bound = market.start(port);
        // The port goes alone on the first stdout line and is flushed at once, so a parent reading
        // a pipe gets it while the server runs.
        std::printf("%d\n", bound);
        std::fflush(stdout);
        std::fprintf(stderr, "tolvanik-sim: serving %s (seed %llu, fault %s)\n", market.baseUrl().c_str(),
            static_cast<unsigned long long>(options.seed), std::string(tolvanik::sim::FaultName(fault)).c_str());
        int received = 0;
        // Blocks until SIGINT or SIGTERM arrives; the signal is taken synchronously here rather
        // than by a handler.
        sigwait(&stopSignals, &received);
        market.stop();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tolvanik-sim: %s\n", error.what());
        return 1;
    }
    return 0;
}
