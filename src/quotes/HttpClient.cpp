#include "quotes/HttpClient.h"

#include <curl/curl.h>

#include <mutex>

namespace tolvanik {

namespace {

struct Sink {
    std::string* body;
    std::size_t cap;
    bool overflow = false;
};

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    if (sink->body->size() + n > sink->cap) {
        sink->overflow = true;
        return 0; // aborts the transfer
    }
    sink->body->append(data, n);
    return n;
}

int checkCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel->load() ? 1 : 0;
}

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

CurlHttpClient::CurlHttpClient(HttpOptions options)
    : m_options(options)
{
    globalInit();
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
    curl_easy_setopt(m_curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(m_curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_options.connectTimeout.count()));
    curl_easy_setopt(m_curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_options.totalTimeout.count()));
    curl_easy_setopt(m_curl, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, writeBody);
    if (m_options.cancel) {
        curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, checkCancel);
        curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(m_options.cancel));
    }
    if (m_options.keepCookies) {
        curl_easy_setopt(m_curl, CURLOPT_SHARE, m_share);
        curl_easy_setopt(m_curl, CURLOPT_COOKIEFILE, ""); // cookie engine on, kept in memory
    }
}

HttpResult CurlHttpClient::get(const std::string& url)
{
    HttpResult result;
    Sink sink { &result.body, m_options.maxBodyBytes };
    curl_slist* headers = curl_slist_append(nullptr, "Accept: text/html, */*");
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &sink);
    CURLcode rc = curl_easy_perform(m_curl);
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &result.status);
    if (rc != CURLE_OK) {
        result.error = sink.overflow ? "body too large" : curl_easy_strerror(rc);
        result.body.clear();
        return result;
    }
    if (result.status >= 400) {
        result.error = "HTTP " + std::to_string(result.status);
        result.body.clear();
        return result;
    }
    result.ok = true;
    return result;
}

void CurlHttpClient::disconnect()
{
    // A fresh handle is the only portable way to drop libcurl's cached connection.
    if (m_curl)
        curl_easy_cleanup(m_curl);
    setUp();
}

} // namespace tolvanik
