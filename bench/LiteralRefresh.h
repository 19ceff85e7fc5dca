#pragma once

#include <string>

namespace tolvanik {
class Database;
class HttpClient;
} // namespace tolvanik

namespace tolvanik::bench {

// The watch-list refresh done the literal way, as a yardstick: every field found by rescanning
// the line from its start, the body read as 8-bit text without decoding, one UPDATE text built by concatenation and run
// in autocommit per row, streaks held per batch position. Returns the number of rows written.
int LiteralRefreshWatchList(Database& db, HttpClient& client, const std::string& quoteUrl);

} // namespace tolvanik::bench
