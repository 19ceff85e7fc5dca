#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The live provider's daily bars, as the simulated market serves them.
namespace tolvanik::sim {

// The JSON answer for param "<code>,day,<from>,<to>,<count>,<adjust>" (dates "YYYY-MM-DD"): one
// bar per weekday from `from` to `to`, ascending, the last <count> of them (at most 640), each
// [date, open, close, high, low, volume, {}, turnover %, amount, ""] with volume in lots (shares on
// the STAR board) and amount in 10,000 CNY; the same days as the daily-history CSV. The bars sit
// under "day", or "qfqday" when an adjustment is asked for. A bad param or an unknown code gives
// an error answer ("code": -1).
std::string DailyKlineJson(std::uint64_t seed, std::string_view param);

} // namespace tolvanik::sim
