#pragma once

#include "history/HistorySource.h"
#include "history/PoliteRequests.h"
#include "quotes/HttpClient.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace tolvanik {

// The path of the live daily bars under the configured address.
inline constexpr std::string_view kKlinePath = "/ifzqgtimg/appstock/app/newfqkline/get";

// The bars carry no previous close: they are asked from this many days before the range, so the
// range's first day has a bar before it.
inline constexpr int kKlineLeadDays = 20;

// <endpoint>?param=<code>,day,<from>,<to>,640, : unadjusted daily bars, dates ISO.
std::string KlineRequestUrl(
    const std::string& endpoint, const std::string& code, const CivilDate& from, const CivilDate& to);

// Reads the JSON answer of the daily bars: {"code":0,"data":{"<code>":{"day"|"qfqday":[[…],…]}}}.
// Bars are [date, open, close, high, low, volume, {…}, turnover %, amount (10,000 CNY), ""], or
// only the first six. Volume is in lots (×100) except on the STAR board (sh688, sh689: shares).
// Previous close, change and change % come from the bar before. Only days from start to end are
// returned; bars before start only give their close to the next day.
DailyHistoryAnswer ReadDailyBars(
    std::string_view json, const std::string& code, const CivilDate& start, const CivilDate& end);

// The live daily bars: <base>/ifzqgtimg/appstock/app/newfqkline/get, asked politely; after a
// failure once more at the fallback endpoint when one is given.
class KlineHistorySource final : public HistorySource {
public:
    KlineHistorySource(
        HttpClient& client, std::string baseUrl, std::string fallbackEndpoint = {}, PolitePacing pacing = {});
    // With its own download client (HTTPS, 30 s per request); cancel, when it turns true, ends a
    // request under way (the program is ending).
    KlineHistorySource(std::string baseUrl, std::string fallbackEndpoint, const std::atomic<bool>* cancel = nullptr);
    ~KlineHistorySource() override;

    DailyHistoryAnswer fetchDays(const std::string& code, const CivilDate& start, const CivilDate& end) override;

private:
    std::unique_ptr<HttpClient> m_ownClient;
    HttpClient* m_client;
    std::string m_baseUrl;
    std::string m_fallbackEndpoint;
    PolitePacing m_pacing;
};

} // namespace tolvanik
