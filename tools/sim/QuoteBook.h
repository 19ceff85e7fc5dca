#pragma once

#include "SimStocks.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tolvanik::sim {

// The live quotes of the simulated market: one price walk per code, deterministic for a seed.
// Not thread-safe; the market serialises access.
class QuoteBook final {
public:
    explicit QuoteBook(std::uint64_t seed);

    // Appends `v_<code>="…";\n` and advances the code's walk by one step (the first call gives
    // its base price). A non-empty priceText replaces the price field, a non-empty note the
    // unused field 40.
    void appendQuote(
        std::string& out, const SimStock& stock, std::string_view priceText = {}, std::string_view note = {});

private:
    struct Walk {
        std::uint64_t key = 0;
        std::uint64_t step = 0;
        // Prices in cents (hundredths of a point for indices).
        std::int64_t price = 0;
        std::int64_t anchor = 0; // the first price, which the walk leans back towards
        std::int64_t prevClose = 0;
        std::int64_t open = 0;
        std::int64_t high = 0;
        std::int64_t low = 0;
        std::int64_t limitUp = 0;
        std::int64_t limitDown = 0;
        std::int64_t high52 = 0;
        std::int64_t low52 = 0;
        // In lots, or in shares on the STAR board.
        std::int64_t volume = 0;
        std::int64_t outer = 0;
        std::int64_t inner = 0;
        double amount = 0; // yuan
        std::int64_t totalShares = 0;
        std::int64_t floatShares = 0;
        double earningsPerShare = 0;
        double bookValuePerShare = 0;
        double volumeRatio = 0;
        double capPerPoint = 0; // indices: market value in 100 million yuan per index point
    };

    Walk startWalk(const SimStock& stock) const;
    void advance(Walk& walk, const SimStock& stock) const;
    void appendBook(std::string& out, const Walk& walk, const SimStock& stock) const;
    void appendTime(std::string& out, std::uint64_t step) const;

    std::uint64_t m_seed;
    std::string m_date; // YYYYMMDD of the day the market was created
    std::unordered_map<std::string, Walk> m_walks;
};

} // namespace tolvanik::sim
