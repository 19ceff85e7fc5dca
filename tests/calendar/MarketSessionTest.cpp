/*
 * Checks the three market-session functions against Beijing wall-clock instants: whether the
 * market is open, when it next opens, and how long a poller should wait. The first test runs one
 * table through all three calls for each moment, covering the opening call auction, lunch, the
 * close, weekends seen across the UTC date line, and two holidays. The cases show the delay rule:
 * inside a session the given interval, outside one the time left to the opening, at most one
 * minute. The second test feeds each delay back into the clock to show the waits land exactly on
 * the opening.
 */
#include "calendar/MarketSession.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tolvanik {
namespace {

using namespace std::chrono;

// A Beijing wall-clock time as the instant it names (Beijing is UTC+8 all year).
system_clock::time_point Beijing(int y, unsigned m, unsigned d, int hh, int mm, int ss = 0)
{
    // sys_days gives midnight UTC of the date, so taking off 8 hours turns Beijing wall time into
    // the UTC instant; Beijing 2026-12-14 07:00 becomes 2026-12-13 23:00 UTC, still Sunday in UTC.
    return sys_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm) + seconds(ss) - hours(8);
}

// One expected outcome per moment; when the market is open, nextOpen is the moment itself.
struct SessionCase {
    const char* what;
    system_clock::time_point now;
    bool open;
    system_clock::time_point nextOpen;
    milliseconds delay;
};

TEST(MarketSession, OpenOnTradingDaysInBothSessionsOfBeijingTime)
{
    // Not a whole number of seconds, so a delay equal to it can only come from the argument.
    constexpr milliseconds interval(1500);
    const SessionCase cases[] = {
        { "Monday before the opening", Beijing(2026, 12, 14, 9, 14, 59), false, Beijing(2026, 12, 14, 9, 15), 1s },
        { "early morning, still Sunday in UTC", Beijing(2026, 12, 14, 7, 0), false, Beijing(2026, 12, 14, 9, 15),
            1min },
        { "the opening call auction", Beijing(2026, 12, 14, 9, 15), true, Beijing(2026, 12, 14, 9, 15), interval },
        { "the end of the morning", Beijing(2026, 12, 14, 11, 29, 59), true, Beijing(2026, 12, 14, 11, 29, 59),
            interval },
        { "lunch", Beijing(2026, 12, 14, 11, 30), false, Beijing(2026, 12, 14, 13, 0), 1min },
        { "half a minute before the afternoon", Beijing(2026, 12, 14, 12, 59, 30), false, Beijing(2026, 12, 14, 13, 0),
            30s },
        { "the afternoon", Beijing(2026, 12, 14, 14, 59, 59), true, Beijing(2026, 12, 14, 14, 59, 59), interval },
        { "the close", Beijing(2026, 12, 14, 15, 0), false, Beijing(2026, 12, 15, 9, 15), 1min },
        { "Friday evening", Beijing(2026, 12, 11, 21, 0), false, Beijing(2026, 12, 14, 9, 15), 1min },
        { "a Saturday, still Friday in UTC", Beijing(2026, 12, 12, 7, 30), false, Beijing(2026, 12, 14, 9, 15), 1min },
        { "a Saturday in session hours", Beijing(2026, 12, 12, 10, 0), false, Beijing(2026, 12, 14, 9, 15), 1min },
        { "Spring Festival (lunar 01-01 to 01-06)", Beijing(2026, 2, 17, 10, 0), false, Beijing(2026, 2, 23, 9, 15),
            1min },
        { "National Day", Beijing(2026, 10, 1, 9, 30), false, Beijing(2026, 10, 8, 9, 15), 1min },
    };
    // SCOPED_TRACE puts the case text on every failure inside the loop.
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsMarketOpen(c.now), c.open);
        EXPECT_EQ(NextMarketOpen(c.now), c.nextOpen);
        EXPECT_EQ(NextPollDelay(c.now, interval), c.delay);
    }
}

TEST(MarketSession, TheFirstPollOfTheDayComesAtTheOpening)
{
    // A poller that waits as told from the small hours reaches 09:15:00 exactly, and polls fast from there.
    system_clock::time_point now = Beijing(2026, 12, 14, 3, 7, 11) + milliseconds(250);
    // Minute waits from 03:07:11.250 reach 09:14:11.250; the loop only stops at 09:15:00 if the
    // last delay is the remaining 48.75 s, not a further full minute.
    while (!IsMarketOpen(now))
        now += NextPollDelay(now, milliseconds(1500));
    EXPECT_EQ(now, Beijing(2026, 12, 14, 9, 15));
    // Once the market is open, the delay is the polling interval itself.
    EXPECT_EQ(NextPollDelay(now, milliseconds(1500)), milliseconds(1500));
}

} // namespace
} // namespace tolvanik
