#pragma once

#include "quotes/HttpClient.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvanik {

// A body as the program reads it: cut at a zero byte; a body that says "=utf-8" and is valid UTF-8
// is kept as it is; any other body is decoded from GBK. All text inside is UTF-8.
std::string DecodeBody(std::string_view body, bool lowerAscii = false);

struct FetchOutcome {
    std::string text; // empty when no try produced text
    int tries = 0;
    std::string lastError; // the last failed try's reason, empty when the first try succeeded
};

// The two shared clients of the monitoring cycle and the imports: selector <= 1 is the quote
// client, selector > 1 the download client, which keeps cookies between requests.
class Fetcher final {
public:
    // cancel: when it turns true, requests under way end at once and no further try starts, and a
    // tick through HttpQuoteSource writes nothing more. Any thread may set it (stopping monitoring
    // does); whoever starts monitoring again clears it first.
    explicit Fetcher(const std::atomic<bool>* cancel = nullptr);
    Fetcher(HttpClient& quoteClient, HttpClient& downloadClient);
    ~Fetcher();
    Fetcher(const Fetcher&) = delete;
    Fetcher& operator=(const Fetcher&) = delete;

    // Up to three tries; the lower-cased text of the first try that produced any.
    std::string FetchText(const std::string& url, int selector);
    FetchOutcome FetchTextDetailed(const std::string& url, int selector);
    // The quote client's FetchTextDetailed for several addresses at once (at most four requests in
    // flight to one host), every try ending by the deadline.
    std::vector<FetchOutcome> FetchTexts(const std::vector<std::string>& urls, SteadyTime deadline);

    // Requests end by this time at the latest and no try starts after it; nullopt: no limit.
    void setDeadline(std::optional<SteadyTime> deadline);
    // True once the cancel flag given at construction has been set.
    bool cancelled() const { return m_cancel && m_cancel->load(); }

private:
    std::unique_ptr<HttpClient> m_ownQuote;
    std::unique_ptr<HttpClient> m_ownDownload;
    std::unique_ptr<ConcurrentHttpClient> m_ownConcurrent;
    HttpClient* m_quote;
    HttpClient* m_download;
    const std::atomic<bool>* m_cancel = nullptr;
    std::optional<SteadyTime> m_deadline;
};

using HttpClientFactory = std::function<std::unique_ptr<HttpClient>()>;

// A fresh client per call, up to four tries 5 ms apart; the text as received (not lower-cased).
std::string FetchTextRaw(const std::string& url, const HttpClientFactory& makeClient = {});

} // namespace tolvanik
