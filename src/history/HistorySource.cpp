/*
 * Computes tidy decimal differences for the history sources and picks which source to build. The
 * CSV service is chosen when HistoryServiceUrl() is set; otherwise the live bars are used, with
 * their own client and the optional cancel flag.
 */
#include "history/HistorySource.h"

#include "history/CsvHistorySource.h"
#include "history/KlineHistorySource.h"
#include "quotes/ServiceConfig.h"
#include "store/Number.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tolvanik {

double DecimalDifference(double a, double b)
{
    const double difference = a - b;
    const double larger = std::max(std::fabs(a), std::fabs(b));
    // Counts the whole digits of the larger magnitude, at least 1. For 10.5, floor(1.02) + 1 = 2,
    // so 13 decimals are printed and 10.5 - 10.27 prints as 0.2300000000000, which reads back as
    // 0.23. A failed parse falls back to the raw difference.
    const int wholeDigits = larger >= 1 ? static_cast<int>(std::floor(std::log10(larger))) + 1 : 1;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, 15 - wholeDigits), difference);
    return ParseDecimal(FormatGeneral15(ParseDecimal(buf).value_or(difference))).value_or(difference);
}

std::unique_ptr<HistorySource> MakeDailyHistorySource(Fetcher& fetcher, const std::atomic<bool>* cancel)
{
    std::string csvService = HistoryServiceUrl();
    if (!csvService.empty())
        return std::make_unique<CsvHistorySource>(fetcher, std::move(csvService));
    return std::make_unique<KlineHistorySource>(KlineServiceUrl(), KlineFallbackUrl(), cancel);
}

} // namespace tolvanik
