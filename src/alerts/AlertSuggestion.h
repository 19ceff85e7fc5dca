#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tolvanik {

class Database;

// What the suggestion reads: the watch-list stock's figures (an empty column counts as 0) and
// the planned prices of the alert record itself.
struct SuggestionInputs {
    double open = 0; // kpj
    double changePercent = 0; // zdf
    double cost = 0; // cbj
    double low = 0; // zdj
    double limitUp = 0; // ztj
    double limitDown = 0; // dtj
    double plannedSell = 0; // mcj of the alert record
    double plannedBuy = 0; // mrj of the alert record
};

struct SuggestedValue {
    const char* column; // a column of t_yj
    double value;
};

// The suggested alert values, one per target column in the order they are set:
// zgkpj R(k + 3 %), dpkpj R(k − 3 %), zgkpjzf R(z + 1), dpkpjzf R(z − 1), zgcbj R(c + 3 %),
// dpcbj R(c − 2 %), zjzdj R(low + 0.15), zjzgj R(limit-up + 0.15), dtjce R(limit-down + 0.15),
// mcjce R(mcj + 0.15), mrjce R(mrj + 0.15). A target is 0 when its source is 0 or negative.
std::vector<SuggestedValue> SuggestAlertValues(const SuggestionInputs& in);

// The watch-list figures of the stock with this code (planned prices left 0); nullopt when the
// code is not on the watch list.
std::optional<SuggestionInputs> ReadSuggestionInputs(Database& db, std::string_view code);

} // namespace tolvanik
