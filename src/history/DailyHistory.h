#pragma once

#include "calendar/CivilDate.h"
#include "history/HistorySource.h"

#include <string>
#include <vector>

namespace tolvanik {

class Database;

// Calendar days of history asked for, ending today.
inline constexpr int kHistoryDays = 60;

struct HistoryImportResult {
    bool replaced = false; // the stock's stored days were replaced by the answer's
    int rowsStored = 0;
    int linesSkipped = 0; // day lines left out (high or low not a number, no date)
    std::string failure; // why the stored days were kept (no answer, unreadable answer); empty when replaced
    bool ok() const { return replaced; }
};

// Asks the source for the stock's last 60 calendar days (today - 60 to today) and, only when the
// answer was read, replaces the stock's t_ls_k rows with its days in one transaction: one row per
// date (the first one given), dates ISO. A failed fetch keeps the stored rows. Throws DatabaseError.
HistoryImportResult ImportDailyHistory(
    Database& db, HistorySource& source, const std::string& code, const CivilDate& today);

// The stock's stored days, newest first.
std::vector<DayRow> ReadStoredHistory(Database& db, const std::string& code);

} // namespace tolvanik
