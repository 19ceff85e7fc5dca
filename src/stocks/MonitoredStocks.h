#pragma once

namespace tolvanik {

class Database;

// How many watch-list stocks are monitored ("选择" ticked). Throws DatabaseError.
int CountMonitoredStocks(Database& db);

} // namespace tolvanik
