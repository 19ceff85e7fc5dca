#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tolvanik::cli {

// lunar DATE...              one "DATE<TAB>value" line per date, value as LunarDate gives it
// lunar --from DATE --to DATE the same for every day of the range, both ends included
// Returns 0 on success, 1 when the output cannot be written, 2 on wrong usage (message on err).
int RunLunarCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// trading-day DATE...  one line per date: "DATE<TAB>trading", or "DATE<TAB>closed<TAB>reason"
// with reason "weekend", "holiday" or "lunar holiday". Return codes as for RunLunarCommand.
int RunTradingDayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace tolvanik::cli
