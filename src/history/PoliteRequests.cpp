/*
 * Spaces out and retries GET requests so a live provider is asked one request at a time. A
 * process-wide mutex and the end time of the last request are shared by every call. Each try first
 * waits out what remains of the minimum gap, and retries also wait at least a retry pause that
 * doubles each time. A failed try disconnects the client before the next one.
 */
#include "history/PoliteRequests.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>

namespace tolvanik {

namespace {

using Clock = std::chrono::steady_clock;

// One gate for the process: the worker threads of different imports still ask one at a time.
std::mutex g_gate;
std::optional<Clock::time_point> g_lastRequestEnd;

} // namespace

HttpResult PoliteGet(HttpClient& client, const std::string& url, const PolitePacing& pacing)
{
    // The lock is held through every wait and try, so concurrent callers queue behind a whole
    // retry sequence.
    std::lock_guard lock(g_gate);
    auto wait = [&](std::chrono::milliseconds pause) {
        if (pause <= std::chrono::milliseconds::zero())
            return;
        if (pacing.sleep)
            pacing.sleep(pause);
        else
            std::this_thread::sleep_for(pause);
    };

    HttpResult result;
    std::chrono::milliseconds retryPause = pacing.firstRetryPause;
    for (int attempt = 0; attempt < std::max(1, pacing.tries); ++attempt) {
        std::chrono::milliseconds pause { 0 };
        // There is no wait before the process's first request; a gap that has already passed gives
        // a negative pause, which wait ignores.
        if (g_lastRequestEnd) {
            const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *g_lastRequestEnd);
            pause = pacing.minimumGap - since;
        }
        // With the defaults, the second try waits at least 500 ms and the third at least 1000 ms.
        if (attempt > 0) {
            pause = std::max(pause, retryPause);
            retryPause *= 2;
        }
        wait(pause);
        result = client.get(url);
        g_lastRequestEnd = Clock::now();
        if (result.ok && !result.body.empty())
            return result;
        // An ok answer with an empty body is turned into a failure, so a returned result never
        // reports success without a body.
        if (result.ok) {
            result.ok = false;
            result.error = "empty answer";
        }
        // The connection is dropped after every failed try, including the last one.
        client.disconnect();
    }
    return result;
}

} // namespace tolvanik
