/*
 * Provides stateless hashing that turns a seed and its inputs into reproducible numbers. It also
 * provides integer-based text formatting, so the generators write prices through to_chars without
 * locale-dependent printing. Hash4 chains Mix64 over its four inputs and UnitInterval maps the
 * result to a fraction.
 */
#include "SimSupport.h"

#include "quotes/TextEncoding.h"

#include <charconv>
#include <cmath>

namespace tolvanik::sim {

std::uint64_t Mix64(std::uint64_t value)
{
    // splitmix64 finaliser: well spread, cheap, and the same on every platform.
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

std::uint64_t HashText(std::string_view text)
{
    // Each byte is xored in and then multiplied, so every byte affects all later steps.
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (unsigned char c : text) {
        hash = (hash ^ c) * 0x100000001B3ull;
    }
    return hash;
}

std::uint64_t Hash4(std::uint64_t seed, std::uint64_t key, std::uint64_t purpose, std::uint64_t index)
{
    // Callers vary purpose and index to draw separate numbers from one seed and key.
    return Mix64(seed ^ Mix64(key ^ Mix64(purpose ^ Mix64(index))));
}

// Keeps the top 53 bits, which a double holds exactly, and scales them by 2^-53, so the largest
// result is just below 1.
double UnitInterval(std::uint64_t hash) { return static_cast<double>(hash >> 11) * 0x1.0p-53; }

void AppendInt(std::string& out, std::int64_t value)
{
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendScaled(std::string& out, std::int64_t value, int decimals)
{
    // The sign is written first and the magnitude formatted, so -5 with two decimals prints
    // "-0.05"; zero gets no sign.
    if (value < 0) {
        out += '-';
        value = -value;
    }
    std::int64_t scale = 1;
    for (int i = 0; i < decimals; ++i) {
        scale *= 10;
    }
    AppendInt(out, value / scale);
    if (decimals == 0) {
        return;
    }
    out += '.';
    char digits[20];
    std::int64_t fraction = value % scale;
    // Fills the fraction from the right so it keeps its leading zeros: 1230 with two decimals
    // gives "12.30", and 5 gives "0.05".
    for (int i = decimals - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    out.append(digits, static_cast<std::size_t>(decimals));
}

void AppendFixed(std::string& out, double value, int decimals)
{
    AppendScaled(out, std::llround(value * std::pow(10.0, decimals)), decimals);
}

std::int64_t PercentOf(std::int64_t value, std::int64_t percent)
{
    const std::int64_t product = value * percent;
    // Truncating division after adding or subtracting 50 rounds half away from zero: 12350 gives
    // 124, -12350 gives -124, and 12340 gives 123.
    return product >= 0 ? (product + 50) / 100 : (product - 50) / 100;
}

// If conversion fails, the UTF-8 bytes are returned unchanged.
std::string Gbk(std::string_view utf8) { return Utf8ToGbk(utf8).value_or(std::string(utf8)); }

} // namespace tolvanik::sim
