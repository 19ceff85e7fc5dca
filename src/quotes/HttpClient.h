#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

typedef void CURL;
typedef void CURLSH;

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
    // When set and true, a request under way ends at once as a failure (the program is ending).
    const std::atomic<bool>* cancel = nullptr;
};

// A blocking HTTP GET client; one per thread. Tests and benchmarks substitute their own.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual HttpResult get(const std::string& url) = 0;
    // Drops the connection after a failure so the next try starts afresh.
    virtual void disconnect() { }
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
