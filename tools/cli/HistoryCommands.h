#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tolvanik {
class Database;
}

namespace tolvanik::cli {

// "history" and "averages": what is wrong with the arguments, or nullopt when they are usable.
std::optional<std::string> HistoryUsageError(const std::string& command, const std::vector<std::string>& args);

// history CODE          fetch the last 60 days, store them, print the count and the seven averages
// history CODE --show   the stored days, newest first, tab-separated
// averages [CODE]       recompute and print the averages of one watch-list stock, or of all
// Returns the exit status: 1 for a code not on the watch list or a failed fetch.
int RunHistoryCommand(Database& db, const std::string& command, const std::vector<std::string>& args, std::ostream& out,
    std::ostream& err);

} // namespace tolvanik::cli
