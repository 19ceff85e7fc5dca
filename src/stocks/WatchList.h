#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolvanik {

class Database;

// What the settings dialog writes for one stock; an empty value is stored as NULL.
struct StockSettings {
    std::string cost; // cbj
    std::string shares; // cygf
    std::string rise; // jg: alert when the price rises to or above; 0 = off
    std::string fall; // dp: alert when the price falls to or below; 0 = off
    std::string turnover; // hsl
};

enum class AddOutcome { Added, AlreadyListed, UnknownCode };

// Adds a master-list stock to the watch list (name from t_gp); monitored and shaking at once.
// A value that is not a number fails with the database's own error (DatabaseError).
AddOutcome AddToWatchList(Database& db, const std::string& code, const StockSettings& settings);

// Changes the settings of a listed stock; false when the code is not listed.
bool UpdateWatchListSettings(Database& db, const std::string& code, const StockSettings& settings);

bool IsOnWatchList(Database& db, const std::string& code);

} // namespace tolvanik
