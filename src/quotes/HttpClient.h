#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef void CURL;
typedef void CURLSH;
typedef void CURLM;

namespace tolvanik {

struct HttpResult {
    bool ok = false; // a complete body with a success status
    long status = 0; // HTTP status, 0 when no answer came
    std::string body;
    std::string error; // why the try failed
};

struct HttpOptions {
    std::chrono::milliseconds connectTimeout { 5000 };
    std::chrono::milliseconds totalTimeout { 10000 };
    std::size_t maxBodyBytes = 16u << 20; // a larger body is a failed try
    bool keepCookies = false;
    // When set and true, a request under way ends at once as a failure (monitoring stopped or the
    // program is ending). Any thread may set it.
    const std::atomic<bool>* cancel = nullptr;
    // Redirects are followed to the same host only (http may move to https, never back), at most
    // this many in a row.
    int maxRedirects = 3;
};

using SteadyTime = std::chrono::steady_clock::time_point;

struct ConcurrentGet {
    HttpResult result; // of the last try
    int tries = 0;
};

// GETs several addresses at once over libcurl's multi interface, at most maxPerHost requests in
// flight to one host. A failed try (no answer, an error status, an empty body) is tried again, up
// to maxTries in all, while the deadline has not passed; every try ends by the deadline, and all
// of them end at once when options.cancel turns true. Connections are kept between calls.
class ConcurrentHttpClient final {
public:
    explicit ConcurrentHttpClient(HttpOptions options = {});
    ~ConcurrentHttpClient();
    ConcurrentHttpClient(const ConcurrentHttpClient&) = delete;
    ConcurrentHttpClient& operator=(const ConcurrentHttpClient&) = delete;

    std::vector<ConcurrentGet> getAll(
        const std::vector<std::string>& urls, SteadyTime deadline, int maxTries = 3, int maxPerHost = 4);

private:
    HttpOptions m_options;
    CURLM* m_multi = nullptr;
};

// A blocking HTTP GET client; one per thread. Tests and benchmarks substitute their own.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual HttpResult get(const std::string& url) = 0;
    // Drops the connection after a failure so the next try starts afresh.
    virtual void disconnect() { }
    // The next requests end by this time at the latest (a budget shared by several requests).
    virtual void setDeadline(std::optional<SteadyTime> deadline) { m_deadline = deadline; }

protected:
    std::optional<SteadyTime> m_deadline;
};

// libcurl, one easy handle kept for the client's life so connections are reused.
class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(HttpOptions options = {});
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    HttpResult get(const std::string& url) override;
    void disconnect() override;

private:
    void setUp();

    HttpOptions m_options;
    CURL* m_curl = nullptr;
    CURLSH* m_share = nullptr; // holds the cookies across reconnects
};

} // namespace tolvanik
