#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvanik::sim {

// A code the simulated market knows: a listed stock of the master list or one of the four indices.
struct SimStock {
    std::string code; // "sh600000"
    std::string gbkName; // name as the services send it
    std::string_view marketId; // "1" Shanghai, "51" Shenzhen, "62" Beijing
    bool isIndex = false;
    bool volumeInShares = false; // STAR board (688/689) counts volume in shares, not lots
};

// nullptr for a code that is neither in the master list nor one of the four indices.
const SimStock* FindSimStock(std::string_view code);

// First quoted price in cents (hundredths of a point for indices): near the stock's real level for
// the well-known stocks of the demo, otherwise about 3-80 yuan.
std::int64_t BasePriceCents(std::uint64_t seed, const SimStock& stock);

// The daily price limit in percent of the previous close: 20 on ChiNext (300/301) and the STAR
// board (688/689), 30 on the Beijing exchange, 10 elsewhere (indices too, to bound their walk).
std::int64_t LimitPercent(const SimStock& stock);

// One step of the price walk in cents: 1-5 basis points of the price, at least one cent.
// `draw` in [0, 1) picks the size.
std::int64_t StepCents(std::int64_t priceCents, double draw);

struct ShareCounts {
    std::int64_t total = 0;
    std::int64_t tradable = 0;
};
// Shares outstanding (indices: a notional count that gives a plausible turnover rate).
ShareCounts SharesOf(std::uint64_t seed, const SimStock& stock);

} // namespace tolvanik::sim
