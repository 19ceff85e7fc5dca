#pragma once

#include <string>

namespace tolvanik {

// Service base addresses: the build's settings unless the environment overrides them.
std::string QuoteServiceUrl(); // TOLVANIK_QUOTE_URL
std::string HistoryServiceUrl(); // TOLVANIK_HISTORY_URL (daily history and trade spreadsheets)
std::string TradesServiceUrl(); // TOLVANIK_TRADES_URL (alternative trade details)
std::string KlineServiceUrl(); // TOLVANIK_KLINE_URL (live daily bars, when no history service is set)
// The live daily bars' second endpoint (host and path), tried after a failure only while the public
// default address is in use; empty when the address was changed (a test server or another mirror).
std::string KlineFallbackUrl();
// True when quotes come from the provider the program was built for, not from an address set in
// the environment (the demo's simulated market, a test server): only that one keeps market hours.
bool QuotesFromPublicService();
std::string NewsPageUrl();
std::string ProductPageUrl();

// Points every market-data service at one base address (the simulated market of the demo),
// for this process and what it starts, before anything reads the addresses.
void UseOneServiceForAll(const std::string& baseUrl);

} // namespace tolvanik
