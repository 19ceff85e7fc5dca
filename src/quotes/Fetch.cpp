/*
 * Turns HTTP answers into UTF-8 text and wraps HTTP clients in retry loops. A Fetcher either owns
 * a quote client, a cookie-keeping download client and a concurrent client, all built with one
 * cancel flag, or borrows two clients and then serves batches one request at a time. Each single
 * fetch checks the cancel flag and the deadline before every try. A deadline set on the Fetcher is
 * also passed down to the clients, so each request is cut short by it.
 */
#include "quotes/Fetch.h"

#include "quotes/TextEncoding.h"

#include <chrono>
#include <thread>

namespace tolvanik {

namespace {

HttpOptions quoteOptions(const std::atomic<bool>* cancel)
{
    HttpOptions o;
    o.cancel = cancel;
    o.totalTimeout = std::chrono::seconds(10);
    return o;
}

HttpOptions downloadOptions(const std::atomic<bool>* cancel)
{
    HttpOptions o;
    o.cancel = cancel;
    o.totalTimeout = std::chrono::seconds(30);
    o.keepCookies = true;
    return o;
}

} // namespace

std::string DecodeBody(std::string_view body, bool lowerAscii)
{
    // Everything from the first zero byte on is dropped: "ab\0cd" becomes "ab".
    if (auto zero = body.find('\0'); zero != std::string_view::npos)
        body = body.substr(0, zero);
    // "=utf-8" may as well be a word inside a GBK quote: only a body that is valid UTF-8 is taken
    // as such; any other is read as GBK, whose reader turns what it cannot read into U+FFFD.
    if (body.find("=utf-8") != std::string_view::npos && IsValidUtf8(body)) {
        std::string text(body);
        if (lowerAscii)
            AsciiLowerInPlace(text);
        return text;
    }
    return GbkToUtf8(body, lowerAscii);
}

Fetcher::Fetcher(const std::atomic<bool>* cancel)
    : m_ownQuote(std::make_unique<CurlHttpClient>(quoteOptions(cancel)))
    , m_ownDownload(std::make_unique<CurlHttpClient>(downloadOptions(cancel)))
    , m_ownConcurrent(std::make_unique<ConcurrentHttpClient>(quoteOptions(cancel)))
    , m_quote(m_ownQuote.get())
    , m_download(m_ownDownload.get())
    , m_cancel(cancel)
{
}

Fetcher::Fetcher(HttpClient& quoteClient, HttpClient& downloadClient)
    : m_quote(&quoteClient)
    , m_download(&downloadClient)
{
}

Fetcher::~Fetcher() = default;

std::string Fetcher::FetchText(const std::string& url, int selector) { return FetchTextDetailed(url, selector).text; }

FetchOutcome Fetcher::FetchTextDetailed(const std::string& url, int selector)
{
    // Any selector up to 1, including 0 and negative values, picks the quote client.
    HttpClient& client = selector <= 1 ? *m_quote : *m_download;
    FetchOutcome outcome;
    while (outcome.tries < 3) {
        if (cancelled()) {
            outcome.lastError = "cancelled";
            break;
        }
        if (m_deadline && std::chrono::steady_clock::now() >= *m_deadline) {
            // When earlier tries failed, their reason is kept rather than the deadline's.
            if (outcome.lastError.empty())
                outcome.lastError = "time budget spent";
            break;
        }
        ++outcome.tries;
        // Every try gets its own buffer: a broken try must not leave bytes in front of the next.
        HttpResult r = client.get(url);
        if (!r.ok) {
            outcome.lastError = r.error.empty() ? "request failed" : r.error;
            // Only a failed request drops the connection; an answer that decodes to nothing keeps
            // it for the next try.
            client.disconnect();
            continue;
        }
        std::string text = DecodeBody(r.body, true);
        if (text.empty()) {
            outcome.lastError = "empty answer";
            continue;
        }
        // Example: a failed try followed by one that yields text gives tries 2, that text, and the
        // first try's reason still in lastError.
        outcome.text = std::move(text);
        return outcome;
    }
    return outcome;
}

void Fetcher::setDeadline(std::optional<SteadyTime> deadline)
{
    m_deadline = deadline;
    // Passed down so each client also caps its own request time-outs by it.
    m_quote->setDeadline(deadline);
    m_download->setDeadline(deadline);
}

std::vector<FetchOutcome> Fetcher::FetchTexts(const std::vector<std::string>& urls, SteadyTime deadline)
{
    std::vector<FetchOutcome> outcomes;
    outcomes.reserve(urls.size());
    if (!m_ownConcurrent) {
        // A client given from outside can only be asked one request at a time.
        const auto saved = m_deadline;
        // The tighter of the stored and the given deadline holds for the batch; the stored one is
        // put back afterwards.
        setDeadline(m_deadline ? std::min(*m_deadline, deadline) : deadline);
        for (const auto& url : urls)
            outcomes.push_back(FetchTextDetailed(url, 0));
        setDeadline(saved);
        return outcomes;
    }
    // Outcomes come back in the order of urls; the cancel flag is checked inside getAll, through
    // the options the concurrent client was built with.
    const SteadyTime until = m_deadline ? std::min(*m_deadline, deadline) : deadline;
    for (ConcurrentGet& got : m_ownConcurrent->getAll(urls, until)) {
        FetchOutcome o;
        o.tries = got.tries;
        if (got.result.ok)
            o.text = DecodeBody(got.result.body, true);
        if (o.text.empty())
            o.lastError = got.result.error.empty() ? "empty answer" : got.result.error;
        outcomes.push_back(std::move(o));
    }
    return outcomes;
}

std::string FetchTextRaw(const std::string& url, const HttpClientFactory& makeClient)
{
    std::unique_ptr<HttpClient> client = makeClient ? makeClient() : std::make_unique<CurlHttpClient>();
    // A request that succeeds ends the loop even when its body decodes to nothing; after four
    // failed requests the result is empty.
    for (int triesLeft = 4; triesLeft > 0; --triesLeft) {
        HttpResult r = client->get(url);
        if (r.ok)
            return DecodeBody(r.body);
        client->disconnect();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

} // namespace tolvanik
