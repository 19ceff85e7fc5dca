#pragma once

#include "stocks/WatchList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvanik {

class Database;

// The settings of one watch-list stock, checked and converted from what was typed.
struct CheckedSettings {
    double cost = 0; // cbj
    std::int64_t shares = 0; // cygf
    double rise = 0; // jg, 0 = off
    double fall = 0; // dp, 0 = off
    double turnover = 0; // hsl
    std::string error; // the first refused field's message; empty when all were accepted
    bool ok() const { return error.empty(); }
};

// Checks the five typed texts in the dialog's order (成本价, 持有股份, 涨过, 跌破, 换手率): empty
// counts as 0; text that is not a number, a negative value or 1e9 and more is refused with a
// message naming the field; shares must be a whole number ("持有股份不是整数").
CheckedSettings CheckSettings(const StockSettings& typed);

// One watch-list row as the settings dialog shows it; stored numbers as text, "" when empty.
struct WatchListEntry {
    std::int64_t id = 0;
    std::string code;
    std::string name;
    bool monitored = false; // check ("选择")
    bool shake = false; // check1 ("抖动")
    StockSettings settings; // cbj, cygf, jg, dp, hsl
    std::string open; // kpj
    std::string latest; // zxj
    double openPrice = 0; // kpj as a number, 0 when empty
};

std::optional<WatchListEntry> FindWatchListEntry(Database& db, std::int64_t id);
std::optional<WatchListEntry> FindWatchListEntryByCode(Database& db, std::string_view code);

enum class EditStatus {
    Done,
    InvalidValue, // a typed value was refused; nothing written
    AlreadyListed, // add: the code is on the watch list ("已添加")
    UnknownCode, // add: the code is not in the master list
    NotListed, // the watch-list row is gone (removed meanwhile); nothing written
};

struct EditResult {
    EditStatus status = EditStatus::Done;
    std::string message; // for the user; empty when done
    std::int64_t id = 0; // the watch-list row written or removed
    bool ok() const { return status == EditStatus::Done; }
};

// Adds the master-list stock with this code (its name from t_gp) with the typed settings, in one
// transaction. The list is checked again here, so a stock already listed is never added twice.
// Throws DatabaseError.
EditResult AddStockWithSettings(Database& db, std::string_view code, const StockSettings& typed);

// Writes the typed settings into the watch-list row with this id, in one transaction.
// Throws DatabaseError.
EditResult UpdateStockSettings(Database& db, std::int64_t id, const StockSettings& typed);

// Removes the watch-list row with this id and the stock's daily history (t_ls_k), in one
// transaction; its trade details, moving averages and alert conditions stay. Throws DatabaseError.
EditResult RemoveStock(Database& db, std::int64_t id);

struct ClearResult {
    int stocks = 0;
    int historyRows = 0;
};

// Empties the watch list and all daily history (of every code), in one transaction.
ClearResult ClearWatchList(Database& db);

enum class WatchListFlag {
    Monitored, // check, "选择"
    Shake, // check1, "抖动"
};

// Writes one flag of one row at once; false when the row is gone.
bool SetWatchListFlag(Database& db, std::int64_t id, WatchListFlag flag, bool on);

// Message texts shared with the dialogs.
inline constexpr const char* kAlreadyListedMessage = "已添加";
inline constexpr const char* kNotListedMessage = "该股票已不在自选股中，未保存";

} // namespace tolvanik
