#pragma once

#include "calendar/CivilDate.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolvanik {

class Fetcher;

// One trading day in the columns and units of t_ls_k. A figure the source did not give, or gave as
// something that is not a number, is empty (stored as NULL).
struct DayRow {
    std::string day; // ddate, ISO "yyyy-mm-dd"
    std::optional<double> close; // spj
    double high = 0; // zgj
    double low = 0; // zdj
    std::optional<double> open; // kpj
    std::optional<double> previousClose; // zspj
    std::optional<double> change; // zde, close - previous close
    std::optional<double> changePercent; // zdf, percent
    std::optional<double> turnoverRate; // fsl, percent
    std::optional<double> volume; // cjl, shares
    std::optional<double> amount; // cje, CNY
    double range = 0; // ce, high - low (DecimalDifference)
};

// a - b in 15 significant digits of the larger figure, so the binary noise of the figures cancels:
// 10.5 - 10.27 gives 0.23 and 4.14 - 4.11 gives 0.03 (ce = high - low, zde = close - previous close).
double DecimalDifference(double a, double b);

struct DailyHistoryAnswer {
    bool read = false; // an answer came and was understood; it may hold no days at all
    std::vector<DayRow> days; // in the answer's order
    int skippedLines = 0; // day lines left out: high or low not a number, or no date
    std::string failure; // why nothing was read (network, unreadable answer); empty when read
};

// Where a stock's daily history comes from; tests substitute canned answers.
class HistorySource {
public:
    virtual ~HistorySource() = default;
    // Trading days of the stock (code as in t_ss, "sh600036") from start to end, both included.
    virtual DailyHistoryAnswer fetchDays(const std::string& code, const CivilDate& start, const CivilDate& end) = 0;
};

// The daily-history CSV service when its address is set (TOLVANIK_HISTORY_URL), otherwise the
// live daily bars (TOLVANIK_KLINE_URL). The CSV service uses the fetcher's download client; the
// live bars have a client of their own, which cancel (when given and true) stops.
std::unique_ptr<HistorySource> MakeDailyHistorySource(Fetcher& fetcher, const std::atomic<bool>* cancel = nullptr);

} // namespace tolvanik
