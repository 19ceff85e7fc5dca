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
// For seeding inside a caller's transaction (demo, fixtures): values go to the database as given,
// empty as NULL, and a value that is not a number fails with the database's own error
// (DatabaseError). What a user types goes through AddStockWithSettings (WatchListEditing.h).
AddOutcome AddToWatchList(Database& db, const std::string& code, const StockSettings& settings);

bool IsOnWatchList(Database& db, const std::string& code);

} // namespace tolvanik
