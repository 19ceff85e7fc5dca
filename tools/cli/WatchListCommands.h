#pragma once

#include "ParsedCommand.h"

#include <string>
#include <vector>

namespace tolvanik::cli {

// edit CODE [--cost X] [--shares N] [--rise X] [--fall X] [--turnover X]
//                  options not given keep their stored values; a code not listed is an error (1)
// remove CODE      removes the stock and its daily history
// clear --yes      empties the watch list and all daily history; without --yes: wrong usage (2)
ParsedCommand ParseWatchListCommand(const std::string& command, const std::vector<std::string>& args);

} // namespace tolvanik::cli
