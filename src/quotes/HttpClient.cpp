/*
 * Performs GET requests with libcurl, one at a time on a reusable easy handle or many at once on a
 * multi handle. Both paths share the same setup, a size-capped body sink, the cancel callback, a
 * deadline-aware time-out and the redirect checks. libcurl never follows redirects itself: the
 * callers' loops do, each target first checked against the address it came from. In getAll each
 * finished transfer is sent on to its redirect target, accepted, or restarted as a new try on a
 * fresh connection until the try limit or the deadline stops it.
 */
#include "quotes/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace tolvanik {

namespace {

// Cap is the most body bytes accepted; overflow records that a chunk would have crossed it, so
// finish can report the cause.
struct Sink {
    std::string* body;
    std::size_t cap;
    bool overflow = false;
};

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    // Returning fewer bytes than given makes libcurl end the transfer with a write error.
    if (sink->body->size() + n > sink->cap) {
        sink->overflow = true;
        return 0; // aborts the transfer
    }
    sink->body->append(data, n);
    return n;
}

int checkCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero return from the transfer-info callback makes libcurl abort the transfer, so
    // setting the flag ends a request under way.
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel->load() ? 1 : 0;
}

void globalInit()
{
    // curl_global_init runs once per process, from whichever client is built first.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool cancelled(const HttpOptions& options) { return options.cancel && options.cancel->load(); }

// Less than this is no time for a try: a request cut off by the deadline ends a few
// milliseconds early, and a try started in that rest could not get an answer anyway.
constexpr std::chrono::milliseconds kShortestTry { 50 };

// What is left of the deadline, capped at the per-request time-out; 0 when it is (nearly) spent.
long timeoutMs(const HttpOptions& options, std::optional<SteadyTime> deadline)
{
    // Example: a 10 s time-out with the deadline 3 s away gives 3000; with it 40 ms away, below
    // kShortestTry, the result is 0.
    auto limit = options.totalTimeout;
    if (deadline) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
        if (left < kShortestTry)
            return 0;
        limit = std::min(limit, left);
    }
    return std::max<long>(0, static_cast<long>(limit.count()));
}

// Everything but the address, the body sink, the time-out and the headers.
void configure(CURL* curl, const HttpOptions& options)
{
    // Redirects are followed by hand, so that each target can be checked first.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    // The progress callback is only turned on when there is a flag; the const_cast only meets
    // libcurl's void*, and checkCancel only loads.
    if (options.cancel) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkCancel);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(options.cancel));
    }
}

std::string lowerAscii(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct UrlParts {
    std::string scheme;
    std::string host;
};

// nullopt when libcurl cannot parse the address or it lacks a scheme or a host.
std::optional<UrlParts> urlParts(const std::string& url)
{
    CURLU* u = curl_url();
    std::optional<UrlParts> parts;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
            && curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK)
            parts = UrlParts { lowerAscii(scheme), lowerAscii(host) };
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(u);
    return parts;
}

// The target of a redirect answer when it may be followed from `from`; else the reason not to.
struct RedirectCheck {
    std::string target;
    std::string refusal;
};

RedirectCheck checkRedirect(CURL* curl, const std::string& from, int redirectsSoFar, int maxRedirects)
{
    char* location = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    if (!location)
        return { {}, "redirect without a target" };
    // Example with maxRedirects 3: the hops after 0, 1 and 2 redirects are followed, and a fourth
    // redirect is refused.
    if (redirectsSoFar >= maxRedirects)
        return { {}, "too many redirects" };
    const auto a = urlParts(from);
    const auto b = urlParts(location);
    if (!a || !b)
        return { {}, "redirect to an unreadable address" };
    // Schemes are checked before hosts; a change of host is refused even within https.
    if (b->scheme != "http" && b->scheme != "https")
        return { {}, "redirect to " + b->scheme + " refused" };
    if (a->scheme == "https" && b->scheme == "http")
        return { {}, "redirect from https to http refused" };
    if (a->host != b->host)
        return { {}, "redirect to another host refused (" + b->host + ")" };
    return { location, {} };
}

// The outcome of one finished transfer, before redirects are considered.
HttpResult finish(CURL* curl, CURLcode rc, const Sink& sink, std::string& body)
{
    HttpResult result;
    // The status is read even for a failed transfer, so a refused redirect can still carry it.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    if (rc != CURLE_OK) {
        result.error = sink.overflow ? "body too large" : curl_easy_strerror(rc);
        body.clear();
        return result;
    }
    // A 4xx or 5xx answer fails as, for example, "HTTP 404" with its body dropped; a 3xx stays ok
    // so the caller decides about the redirect.
    if (result.status >= 400) {
        result.error = "HTTP " + std::to_string(result.status);
        body.clear();
        return result;
    }
    result.body = std::move(body);
    body.clear();
    result.ok = true;
    return result;
}

// 304 carries no target and is taken as a plain answer.
bool isRedirect(long status) { return status >= 300 && status < 400 && status != 304; }

} // namespace

CurlHttpClient::CurlHttpClient(HttpOptions options)
    : m_options(options)
{
    globalInit();
    // Cookies live in the share object rather than in the easy handle, so they survive disconnect,
    // which replaces the handle.
    if (m_options.keepCookies) {
        m_share = curl_share_init();
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
    setUp();
}

CurlHttpClient::~CurlHttpClient()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
    if (m_share)
        curl_share_cleanup(m_share);
}

void CurlHttpClient::setUp()
{
    m_curl = curl_easy_init();
    configure(m_curl, m_options);
    if (m_options.keepCookies) {
        curl_easy_setopt(m_curl, CURLOPT_SHARE, m_share);
        curl_easy_setopt(m_curl, CURLOPT_COOKIEFILE, ""); // cookie engine on, kept in memory
    }
}

HttpResult CurlHttpClient::get(const std::string& url)
{
    HttpResult result;
    // Set for this call only and detached before it is freed, so the handle never keeps a pointer
    // to the freed list.
    curl_slist* headers = curl_slist_append(nullptr, "Accept: text/html, */*");
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers);
    std::string current = url;
    for (int redirects = 0;; ++redirects) {
        // Recomputed before each hop: with a deadline all hops together end by it; without one
        // each hop gets the full totalTimeout.
        const long timeout = timeoutMs(m_options, m_deadline);
        if (timeout <= 0 || cancelled(m_options)) {
            result = HttpResult {};
            result.error = timeout <= 0 ? "time budget spent" : "cancelled";
            break;
        }
        std::string body;
        Sink sink { &body, m_options.maxBodyBytes };
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT_MS, timeout);
        curl_easy_setopt(m_curl, CURLOPT_URL, current.c_str());
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &sink);
        CURLcode rc = curl_easy_perform(m_curl);
        result = finish(m_curl, rc, sink, body);
        if (!result.ok || !isRedirect(result.status))
            break;
        RedirectCheck next = checkRedirect(m_curl, current, redirects, m_options.maxRedirects);
        if (!next.refusal.empty()) {
            // A refused redirect keeps its status, with the refusal as the error.
            result = HttpResult { false, result.status, {}, next.refusal };
            break;
        }
        current = next.target;
    }
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    return result;
}

void CurlHttpClient::disconnect()
{
    // A fresh handle is the only portable way to drop libcurl's cached connection.
    if (m_curl)
        curl_easy_cleanup(m_curl);
    setUp();
}

ConcurrentHttpClient::ConcurrentHttpClient(HttpOptions options)
    : m_options(options)
{
    globalInit();
    // The multi handle lives as long as the client and is reused by every getAll call.
    m_multi = curl_multi_init();
}

ConcurrentHttpClient::~ConcurrentHttpClient() { curl_multi_cleanup(m_multi); }

std::vector<ConcurrentGet> ConcurrentHttpClient::getAll(
    const std::vector<std::string>& urls, SteadyTime deadline, int maxTries, int maxPerHost)
{
    const HttpOptions& options = m_options;
    CURLM* multi = m_multi;
    struct Transfer {
        CURL* curl = nullptr;
        std::string current;
        std::string body;
        Sink sink { nullptr, 0 };
        int redirects = 0;
        bool running = false;
    };
    // Results stay in the order of urls; each easy handle stores its index as private data, so a
    // finished handle leads back to its transfer.
    std::vector<ConcurrentGet> out(urls.size());
    std::vector<Transfer> transfers(urls.size());
    // Transfers beyond this many connections to one host wait in libcurl's queue until one ends.
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(maxPerHost));
    curl_slist* headers = curl_slist_append(nullptr, "Accept: text/html, */*");

    // (Re)starts a transfer at its current address; false when the budget or a cancel forbids it.
    auto start = [&](std::size_t i, bool freshConnection) {
        Transfer& t = transfers[i];
        const long timeout = timeoutMs(options, deadline);
        if (timeout <= 0 || cancelled(options)) {
            out[i].result.error = timeout <= 0 ? "time budget spent" : "cancelled";
            return false;
        }
        // One easy handle per address, reused for its redirects and retries.
        if (!t.curl) {
            t.curl = curl_easy_init();
            configure(t.curl, options);
            curl_easy_setopt(t.curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(t.curl, CURLOPT_PRIVATE, reinterpret_cast<void*>(i));
        }
        t.body.clear();
        t.sink = Sink { &t.body, options.maxBodyBytes };
        curl_easy_setopt(t.curl, CURLOPT_WRITEDATA, &t.sink);
        curl_easy_setopt(t.curl, CURLOPT_URL, t.current.c_str());
        curl_easy_setopt(t.curl, CURLOPT_TIMEOUT_MS, timeout);
        // A retry after a failure asks for a new connection instead of reusing a cached one.
        curl_easy_setopt(t.curl, CURLOPT_FRESH_CONNECT, freshConnection ? 1L : 0L);
        curl_multi_add_handle(multi, t.curl);
        t.running = true;
        return true;
    };
    auto startTry = [&](std::size_t i, bool afterFailure) {
        // A try counts only once started; redirect hops call start directly and never count.
        if (out[i].tries >= maxTries)
            return false;
        transfers[i].current = urls[i];
        transfers[i].redirects = 0;
        if (!start(i, afterFailure))
            return false;
        ++out[i].tries;
        return true;
    };

    int running = 0;
    // A transfer refused at the outset keeps tries 0 and the error start wrote.
    for (std::size_t i = 0; i < urls.size(); ++i)
        running += startTry(i, false) ? 1 : 0;

    while (running > 0) {
        if (cancelled(options))
            break;
        int active = 0;
        curl_multi_perform(multi, &active);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            CURL* curl = msg->easy_handle;
            const CURLcode rc = msg->data.result;
            void* priv = nullptr;
            curl_easy_getinfo(curl, CURLINFO_PRIVATE, &priv);
            const auto i = reinterpret_cast<std::size_t>(priv);
            Transfer& t = transfers[i];
            // The handle has to leave the multi handle before start may add it again.
            curl_multi_remove_handle(multi, curl);
            t.running = false;
            --running;
            HttpResult r = finish(curl, rc, t.sink, t.body);
            if (r.ok && isRedirect(r.status)) {
                RedirectCheck next = checkRedirect(curl, t.current, t.redirects, options.maxRedirects);
                if (next.refusal.empty()) {
                    t.current = next.target;
                    ++t.redirects;
                    if (start(i, false)) {
                        ++running;
                        continue;
                    }
                    // When start refuses the hop, it has just written its reason to
                    // out[i].result.error.
                    r = HttpResult { false, r.status, {}, out[i].result.error };
                } else {
                    r = HttpResult { false, r.status, {}, next.refusal };
                }
            }
            // A body that is empty or begins with a zero byte would decode to nothing, so it
            // counts as a failed try.
            if (r.ok && (r.body.empty() || r.body.front() == '\0')) {
                r.ok = false;
                r.error = "empty answer";
                r.body.clear();
            }
            out[i].result = std::move(r);
            // A failure starts a new try from the original address; the failed result stays in
            // out[i] while that try runs.
            if (!out[i].result.ok) {
                HttpResult failed = out[i].result;
                if (startTry(i, true))
                    ++running;
                else
                    out[i].result = std::move(failed); // the last real failure tells the most
            }
        }
        if (running > 0)
            curl_multi_poll(multi, nullptr, 0, 50, nullptr); // short, so a cancel is seen at once
    }

    for (std::size_t i = 0; i < transfers.size(); ++i) {
        Transfer& t = transfers[i];
        // Only reached after a cancel, the one way the loop ends with transfers still running.
        if (t.running) {
            curl_multi_remove_handle(multi, t.curl);
            out[i].result = HttpResult { false, 0, {}, "cancelled" };
        }
        if (t.curl)
            curl_easy_cleanup(t.curl);
    }
    // Freed only after every handle that referenced it has been cleaned up.
    curl_slist_free_all(headers);
    return out;
}

} // namespace tolvanik
