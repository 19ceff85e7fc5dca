/*
 * Works out trading sessions by adding a fixed eight hours to UTC and treating the result as a
 * Beijing wall clock. Rounding that down to whole days gives the Beijing date passed to
 * DescribeDay. The remainder is compared with the two sessions as time since midnight.
 * NextPollDelay is built on IsMarketOpen and NextMarketOpen.
 */
#include "calendar/MarketSession.h"

#include "calendar/CivilDate.h"
#include "calendar/DescribeDay.h"

#include <algorithm>

namespace tolvanik {
namespace {

using namespace std::chrono;

constexpr hours kBeijingOffset { 8 };

struct Session {
    minutes start;
    minutes end;
};
constexpr Session kSessions[] = {
    { hours(9) + minutes(15), hours(11) + minutes(30) },
    { hours(13), hours(15) },
};

CivilDate ToCivil(sys_days day)
{
    const year_month_day ymd { day };
    return { static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
        static_cast<int>(static_cast<unsigned>(ymd.day())) };
}

// Beijing wall-clock time expressed as a system_clock time: its day is the Beijing date.
system_clock::time_point ToBeijing(system_clock::time_point utc) { return utc + kBeijingOffset; }
system_clock::time_point FromBeijing(system_clock::time_point beijing) { return beijing - kBeijingOffset; }

bool IsTradingDay(sys_days day) { return !DescribeDay(ToCivil(day)); }

} // namespace

bool IsMarketOpen(system_clock::time_point now)
{
    const system_clock::time_point local = ToBeijing(now);
    const sys_days day = floor<days>(local);
    if (!IsTradingDay(day))
        return false;
    const auto sinceMidnight = local - day;
    return std::any_of(std::begin(kSessions), std::end(kSessions),
        [&](const Session& s) { return sinceMidnight >= s.start && sinceMidnight < s.end; });
}

system_clock::time_point NextMarketOpen(system_clock::time_point now)
{
    const system_clock::time_point local = ToBeijing(now);
    const sys_days today = floor<days>(local);
    // The longest run of closed days (the Spring Festival week with its weekends) is far shorter.
    for (int ahead = 0; ahead < 60; ++ahead) {
        const sys_days day = today + days(ahead);
        if (!IsTradingDay(day))
            continue;
        // The sessions are in time order, so the first one not yet over is the next; inside a
        // session, max returns local itself. For example, Friday at 16:00 is past both Friday
        // sessions, skips the weekend and gives Monday 09:15 if Monday is a trading day.
        for (const Session& s : kSessions) {
            if (local < day + s.end)
                return FromBeijing(std::max<system_clock::time_point>(day + s.start, local));
        }
    }
    return now + days(60);
}

milliseconds NextPollDelay(system_clock::time_point now, milliseconds openInterval, milliseconds closedInterval)
{
    if (IsMarketOpen(now))
        return openInterval;
    // The delay is rounded up so the wait never ends just before the opening. 30.4 s before 09:15
    // gives 30400 ms, while at 08:00 the 75 minutes are clamped to closedInterval.
    const auto untilOpen = ceil<milliseconds>(NextMarketOpen(now) - now);
    return std::clamp(untilOpen, milliseconds(0), closedInterval);
}

} // namespace tolvanik
