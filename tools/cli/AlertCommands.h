#pragma once

#include "ParsedCommand.h"

#include <string>
#include <vector>

namespace tolvanik::cli {

// conditions     the t_yj rows, tab-separated with a header line, in id order
// suggest CODE   the suggested alert values for the watch-list stock, one "column<TAB>value" line
//                each; the planned prices come from the stock's first alert record, if any
ParsedCommand ParseAlertCommand(const std::string& command, const std::vector<std::string>& args);

} // namespace tolvanik::cli
