/*
 * Gives each market-data service its base address from an environment variable, or from the
 * build's default when the variable is unset, with trailing slashes removed. The kline endpoint
 * gets a second address only while its public default is in use, and UseOneServiceForAll rewrites
 * the variables that later reads see.
 */
#include "quotes/ServiceConfig.h"

#include <cstdlib>

namespace tolvanik {

namespace {

std::string fromEnvironment(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    std::string url = value ? value : fallback;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

} // namespace

std::string QuoteServiceUrl() { return fromEnvironment("TOLVANIK_QUOTE_URL", TOLVANIK_DEFAULT_QUOTE_URL); }

std::string HistoryServiceUrl() { return fromEnvironment("TOLVANIK_HISTORY_URL", TOLVANIK_DEFAULT_HISTORY_URL); }

std::string TradesServiceUrl() { return fromEnvironment("TOLVANIK_TRADES_URL", TOLVANIK_DEFAULT_TRADES_URL); }

std::string KlineServiceUrl() { return fromEnvironment("TOLVANIK_KLINE_URL", TOLVANIK_DEFAULT_KLINE_URL); }

std::string KlineFallbackUrl()
{
    return KlineServiceUrl() == "https://proxy.finance.qq.com" ? "https://web.ifzq.gtimg.cn/appstock/app/newfqkline/get"
                                                               : "";
}

bool QuotesFromPublicService()
{
    const char* value = std::getenv("TOLVANIK_QUOTE_URL");
    return value == nullptr || QuoteServiceUrl() == fromEnvironment("", TOLVANIK_DEFAULT_QUOTE_URL);
}

std::string NewsPageUrl() { return TOLVANIK_DEFAULT_NEWS_URL; }

std::string ProductPageUrl() { return TOLVANIK_DEFAULT_SITE_URL; }

// Overwrites the quote, history and trades variables only; the kline variable is left alone, so
// KlineServiceUrl keeps reading its own.
void UseOneServiceForAll(const std::string& baseUrl)
{
    for (const char* name : { "TOLVANIK_QUOTE_URL", "TOLVANIK_HISTORY_URL", "TOLVANIK_TRADES_URL" })
        ::setenv(name, baseUrl.c_str(), 1);
}

} // namespace tolvanik
