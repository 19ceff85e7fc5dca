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
    if (auto zero = body.find('\0'); zero != std::string_view::npos)
        body = body.substr(0, zero);
    if (body.find("=utf-8") != std::string_view::npos) {
        if (!IsValidUtf8(body))
            return {};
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
    HttpClient& client = selector <= 1 ? *m_quote : *m_download;
    FetchOutcome outcome;
    while (outcome.tries < 3) {
        if (m_cancel && m_cancel->load()) {
            outcome.lastError = "cancelled";
            break;
        }
        ++outcome.tries;
        // Every try gets its own buffer: a broken try must not leave bytes in front of the next.
        HttpResult r = client.get(url);
        if (!r.ok) {
            outcome.lastError = r.error.empty() ? "request failed" : r.error;
            client.disconnect();
            continue;
        }
        std::string text = DecodeBody(r.body, true);
        if (text.empty()) {
            outcome.lastError = r.body.empty() ? "empty answer" : "answer is not valid UTF-8";
            continue;
        }
        outcome.text = std::move(text);
        return outcome;
    }
    return outcome;
}

std::string FetchTextRaw(const std::string& url, const HttpClientFactory& makeClient)
{
    std::unique_ptr<HttpClient> client = makeClient ? makeClient() : std::make_unique<CurlHttpClient>();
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
