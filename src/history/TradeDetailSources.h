#pragma once

#include "calendar/CivilDate.h"
#include "history/TradeDetailImport.h"
#include "quotes/Fetch.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvanik {

struct TradeDayFetch {
    TradeDayOutcome outcome = TradeDayOutcome::Failed; // Fetched, Failed or NoSource
    std::vector<TradeDetailRow> rows;
    std::string kind;
    std::string note;
};

// Where one stock's trades of one day come from.
class TradeDetailSource {
public:
    virtual ~TradeDetailSource() = default;
    virtual TradeDayFetch fetchDay(const std::string& code, const CivilDate& day, const CivilDate& today) = 0;
    // True when days this source no longer serves may be kept from the stored rows.
    virtual bool keepsStoredDays() const { return false; }
};

// Checks a download before it is kept: a spreadsheet must carry the workbook signature; a text
// must be 20 characters or more and must not be a "<script" snippet.
bool LooksLikeWorkbook(std::string_view body);
bool LooksLikeTradeText(std::string_view body);

// Up to 4 tries, a fresh client from makeClient per call, 5 ms apart: GET url and write the body
// to file. A try whose body fails check counts as failed; a failed try leaves no file behind.
bool DownloadToFile(const std::string& url, const std::filesystem::path& file, const HttpClientFactory& makeClient,
    const std::function<bool(std::string_view)>& check = {}, const Pause& pause = SleepFor);

// The history service for days of the current month (spreadsheets under /cjmx/) and the
// alternative service for earlier days (tab-separated text under /downxls.php).
class ServiceTradeDetailSource final : public TradeDetailSource {
public:
    ServiceTradeDetailSource(std::string historyUrl, std::string tradesUrl, TradeDetailFolders folders,
        HttpClientFactory makeClient = {}, Pause pause = SleepFor);
    TradeDayFetch fetchDay(const std::string& code, const CivilDate& day, const CivilDate& today) override;

    // The address of a day's file and whether it is a spreadsheet: days of today's month and year
    // from the history service, all others from the alternative service.
    std::string urlFor(const std::string& code, const CivilDate& day, const CivilDate& today, bool& spreadsheet) const;

private:
    std::string m_historyUrl;
    std::string m_tradesUrl;
    TradeDetailFolders m_folders;
    HttpClientFactory m_makeClient;
    Pause m_pause;
};

// The latest session's page index: its day and the number of pages it lists.
struct DetailIndex {
    CivilDate day;
    int pages = 0;
};
std::optional<DetailIndex> ParseDetailIndex(std::string_view body);
// One page: its number and its records; nullopt when the body is not a page.
struct DetailPage {
    int number = 0;
    std::string records; // the raw "rec|rec" text, compared to tell a repeated page
    std::vector<TradeDetailRow> rows;
};
std::optional<DetailPage> ParseDetailPage(std::string_view body);

// The quote provider's trade details of the latest session (<base>/data/index.php). One request
// at a time, at least 150 ms apart; an empty answer is retried after growing pauses.
class LiveTradeDetailSource final : public TradeDetailSource {
public:
    explicit LiveTradeDetailSource(std::string baseUrl, HttpClientFactory makeClient = {}, Pause pause = SleepFor);
    TradeDayFetch fetchDay(const std::string& code, const CivilDate& day, const CivilDate& today) override;
    bool keepsStoredDays() const override { return true; }

    static constexpr std::chrono::milliseconds kRequestGap { 150 };
    static constexpr int kPageLimit = 500;

private:
    std::optional<std::string> request(const std::string& url);
    bool loadSession(const std::string& code);

    std::string m_baseUrl;
    HttpClientFactory m_makeClient;
    Pause m_pause;
    std::unique_ptr<HttpClient> m_client;
    std::optional<std::chrono::steady_clock::time_point> m_lastRequest;
    std::string m_sessionCode;
    bool m_sessionLoaded = false;
    std::optional<DetailIndex> m_index;
    std::string m_sessionError;
};

// TOLVANIK_DETAIL_URL, else the build's setting.
std::string DetailServiceUrl();

// The services when TOLVANIK_HISTORY_URL or TOLVANIK_TRADES_URL is set, else the live source.
std::unique_ptr<TradeDetailSource> MakeTradeDetailSource(
    const TradeDetailFolders& folders, const std::atomic<bool>* cancel = nullptr);

} // namespace tolvanik
