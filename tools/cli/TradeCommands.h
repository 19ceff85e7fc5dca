#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace tolvanik {
class Database;
}

namespace tolvanik::cli {

// trades CODE [--days N]  the trade-detail walk for CODE over the last N trading days (default 30):
//                         one line per trading day tried, then the summary
// trades CODE --show      the stored trade details of CODE, tab-separated
// openDatabase is called only once the arguments are known to be right. Returns 0 on success,
// 1 when the walk found fewer days than asked or was stopped, 2 on wrong usage (message on err).
int RunTradesCommand(const std::vector<std::string>& args, const std::function<Database&()>& openDatabase,
    std::ostream& out, std::ostream& err);

} // namespace tolvanik::cli
