#pragma once

#include "quotes/HttpClient.h"

#include <chrono>
#include <functional>
#include <string>

namespace tolvanik {

// How a live provider is asked. It answers a burst with an empty body, so requests go one at a
// time (in the whole process), some time apart, and a failed try waits longer before the next.
struct PolitePacing {
    std::chrono::milliseconds minimumGap { 150 }; // from the end of one request to the next
    std::chrono::milliseconds firstRetryPause { 500 }; // doubles after each failed try
    int tries = 3;
    // Waits; empty means really sleeping. Tests record the pauses instead of waiting.
    std::function<void(std::chrono::milliseconds)> sleep;
};

// GET through the client, politely. A try fails on an error or an empty body; the result is the
// first good try, or the last failed one (ok false, with its error).
HttpResult PoliteGet(HttpClient& client, const std::string& url, const PolitePacing& pacing = {});

} // namespace tolvanik
