#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Small helpers shared by the simulated market's generators.
namespace tolvanik::sim {

// Stateless mixing, so that every figure is a pure function of the seed and its inputs.
std::uint64_t Mix64(std::uint64_t value);
std::uint64_t HashText(std::string_view text);
std::uint64_t Hash4(std::uint64_t seed, std::uint64_t key, std::uint64_t purpose, std::uint64_t index);
// A number in [0, 1) from a hash.
double UnitInterval(std::uint64_t hash);

// Appends value / 10^decimals in fixed notation ("-0.05", "12.30"), never "-0.00".
void AppendScaled(std::string& out, std::int64_t value, int decimals);
void AppendFixed(std::string& out, double value, int decimals);
void AppendInt(std::string& out, std::int64_t value);

// Rounds value * percent / 100 half away from zero (limit prices and the like, in cents).
std::int64_t PercentOf(std::int64_t value, std::int64_t percent);

// The text as GBK; the core's converter is used once per constant.
std::string Gbk(std::string_view utf8);

} // namespace tolvanik::sim
