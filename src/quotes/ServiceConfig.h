#pragma once

#include <string>

namespace tolvanik {

// Service base addresses: the build's settings unless the environment overrides them.
std::string QuoteServiceUrl(); // TOLVANIK_QUOTE_URL
std::string HistoryServiceUrl(); // TOLVANIK_HISTORY_URL (daily history and trade spreadsheets)
std::string TradesServiceUrl(); // TOLVANIK_TRADES_URL (alternative trade details)
std::string NewsPageUrl();
std::string ProductPageUrl();

} // namespace tolvanik
