#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvanik::sim {

// Ways the simulated market can misbehave, for tests.
enum class Fault {
    None,
    Delay, // answers after SimOptions::delay
    Http500, // HTTP 500 with a short body
    DropMidBody, // sends part of the body, then closes the connection
    Garbage, // random bytes instead of quote lines
    FewerLines, // the last requested code gets no line
    MoreLines, // one extra line for a code that was not asked for
    EmptyLineBetween, // an empty line after the first record
    NonNumericPrice, // field 4 of the first record is not a number
    NoneMatch, // v_pv_none_match="1"; in place of the first record
    BadUtf8, // a body that says "=utf-8" but is not UTF-8
};

std::optional<Fault> ParseFault(std::string_view name);
std::string_view FaultName(Fault fault);

struct SimOptions {
    std::uint64_t seed = 1;
    std::chrono::milliseconds delay { 3000 };
};

// A market on loopback serving the quote, daily-history and trade-detail paths.
// Deterministic for a seed: each code's price walks up, down or stays flat per request.
class SimulatedMarket final {
public:
    explicit SimulatedMarket(SimOptions options = {});
    ~SimulatedMarket();
    SimulatedMarket(const SimulatedMarket&) = delete;
    SimulatedMarket& operator=(const SimulatedMarket&) = delete;

    // Binds 127.0.0.1 (0 = a free port), serves on background threads, returns the port.
    int start(int port = 0);
    void stop();
    int port() const;
    std::string baseUrl() const; // "http://127.0.0.1:<port>"

    // Applies to every request from now on (Fault::None switches it off).
    void setFault(Fault fault);
    // Applies to the next requests, one each, before the run-wide fault.
    void queueFaults(std::vector<Fault> faults);

    // The first price a code is quoted at.
    double basePrice(std::string_view code) const;
    std::uint64_t requestCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace tolvanik::sim
