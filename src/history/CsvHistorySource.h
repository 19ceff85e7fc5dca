#pragma once

#include "history/HistorySource.h"
#include "quotes/Fetch.h"

#include <string>
#include <string_view>

namespace tolvanik {

// The history services name a stock by a market digit and its number: "0" when the code contains
// "sh" anywhere, else "1"; the number is the six characters after the two market letters.
std::string MarketDigit(std::string_view code);
std::string SecurityNumber(std::string_view code);

// "20150412": year, month and day, each below 10 with a leading "0".
std::string FormatYyyymmdd(const CivilDate& date);

// <base>/service/chddata.html?code=<digit><number>&start=<yyyymmdd>&end=<yyyymmdd>
std::string DailyHistoryUrl(
    const std::string& baseUrl, const std::string& code, const CivilDate& start, const CivilDate& end);

// The service's answer through FetchText's download client: lower-cased text, empty on failure.
FetchOutcome FetchDailyHistory(Fetcher& fetcher, const std::string& baseUrl, const std::string& code,
    const CivilDate& start, const CivilDate& end);

// The text from the first occurrence of the marker (its A-Z lower-cased) to the end, without the
// text's last character; empty when the text is empty or lacks the marker.
std::string TextFromMarker(std::string_view text, std::string_view marker);

// Reads the day lines of a daily-history text (the header holds "笔数"). Fields 1 and 4 to 13 are
// read; volume is in shares and amount in CNY already. A text without the marker is not read.
DailyHistoryAnswer ReadDailyHistoryText(std::string_view text);

// The daily-history CSV service of the build or of TOLVANIK_HISTORY_URL.
class CsvHistorySource final : public HistorySource {
public:
    CsvHistorySource(Fetcher& fetcher, std::string baseUrl);
    DailyHistoryAnswer fetchDays(const std::string& code, const CivilDate& start, const CivilDate& end) override;

private:
    Fetcher& m_fetcher;
    std::string m_baseUrl;
};

} // namespace tolvanik
