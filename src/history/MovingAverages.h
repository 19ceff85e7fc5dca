#pragma once

#include "calendar/CivilDate.h"

#include <optional>
#include <string>
#include <vector>

namespace tolvanik {

class Database;

// The seven averages of a stock's close kept in t_k (0 where the window held no day).
struct MovingAverages {
    std::string code;
    std::string name;
    double k5 = 0;
    double k10 = 0;
    double k15 = 0;
    double k20 = 0;
    double k25 = 0;
    double k30 = 0;
    double k60 = 0;
};

// The average close (spj) of the stock's t_ls_k rows dated from today - days to today, both
// included: days + 1 calendar days, however many of them traded. The text as the database gives
// it, or "0" when the window holds no row.
std::string AverageClose(Database& db, const std::string& code, int days, const CivilDate& today);

// Recomputes the seven averages (5, 10, 15, 20, 25, 30 and 60 days) of the watch-list stock, or of
// every watch-list stock when code is empty, and writes them to its t_k row, made on the first
// call and updated on later ones. A code not on the watch list does nothing. Returns what was
// written, in watch-list order. Throws DatabaseError.
std::vector<MovingAverages> UpdateMovingAverages(Database& db, const std::string& code, const CivilDate& today);

// The stock's t_k row as last written; nullopt before its first computation.
std::optional<MovingAverages> ReadMovingAverages(Database& db, const std::string& code);

} // namespace tolvanik
