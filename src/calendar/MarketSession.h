#pragma once

#include <chrono>

namespace tolvanik {

// The A-share trading sessions, 09:15-11:30 and 13:00-15:00 Beijing time (UTC+8 all year, so the
// machine's own time zone plays no part) on the trading days of DescribeDay. A session includes
// its first second and ends before its last: 09:15:00 is open, 11:30:00 and 15:00:00 are closed.
bool IsMarketOpen(std::chrono::system_clock::time_point now);

// The start of the next session after now; now itself while a session is open.
std::chrono::system_clock::time_point NextMarketOpen(std::chrono::system_clock::time_point now);

// How long a quote poller waits before its next request: the normal interval while the market
// is open; outside the sessions once a minute (the provider turns away clients that ask too
// often), yet never past the next opening, so the first quotes of a session come at its start.
std::chrono::milliseconds NextPollDelay(std::chrono::system_clock::time_point now,
    std::chrono::milliseconds openInterval, std::chrono::milliseconds closedInterval = std::chrono::minutes(1));

} // namespace tolvanik
