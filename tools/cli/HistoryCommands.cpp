/*
 * Implements the history and averages CLI commands. HistoryUsageError checks the arguments first.
 * RunHistoryCommand then rejects codes not on the watch list and dispatches. averages recomputes
 * and prints the moving averages, "history CODE --show" prints the stored daily rows, and "history
 * CODE" fetches the daily history for the period ending today, stores it and prints the averages.
 * Today's date comes from the local clock.
 */
#include "HistoryCommands.h"

#include "history/DailyHistory.h"
#include "history/MovingAverages.h"
#include "quotes/Fetch.h"
#include "stocks/WatchList.h"
#include "store/Database.h"
#include "store/Number.h"

#include <ctime>

namespace tolvanik::cli {

namespace {

CivilDate localToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    // localtime_r counts years from 1900 and months from 0, hence the offsets.
    localtime_r(&now, &local);
    return CivilDate { local.tm_year + 1900, local.tm_mon + 1, local.tm_mday };
}

std::string number(double value) { return FormatGeneral15(value); }

// A missing value prints as an empty field, which keeps the tab columns aligned.
std::string number(const std::optional<double>& value) { return value ? FormatGeneral15(*value) : std::string(); }

void printAverages(const std::vector<MovingAverages>& rows, std::ostream& out)
{
    out << "code\tname\tk5\tk10\tk15\tk20\tk25\tk30\tk60\n";
    for (const auto& a : rows) {
        out << a.code << '\t' << a.name << '\t' << number(a.k5) << '\t' << number(a.k10) << '\t' << number(a.k15)
            << '\t' << number(a.k20) << '\t' << number(a.k25) << '\t' << number(a.k30) << '\t' << number(a.k60) << '\n';
    }
}

void printStoredDays(Database& db, const std::string& code, std::ostream& out)
{
    // The K-line grid's column order.
    out << "ddate\tce\tspj\tzgj\tzdj\tkpj\tzspj\tcjl\tcje\tzde\tzdf\tfsl\n";
    for (const DayRow& d : ReadStoredHistory(db, code)) {
        out << d.day << '\t' << number(d.range) << '\t' << number(d.close) << '\t' << number(d.high) << '\t'
            << number(d.low) << '\t' << number(d.open) << '\t' << number(d.previousClose) << '\t' << number(d.volume)
            << '\t' << number(d.amount) << '\t' << number(d.change) << '\t' << number(d.changePercent) << '\t'
            << number(d.turnoverRate) << '\n';
    }
}

int importHistory(Database& db, const std::string& code, std::ostream& out, std::ostream& err)
{
    const CivilDate today = localToday();
    Fetcher fetcher;
    auto source = MakeDailyHistorySource(fetcher);
    const HistoryImportResult result = ImportDailyHistory(db, *source, code, today);
    if (result.replaced) {
        out << code << ": " << result.rowsStored << " rows stored, " << result.linesSkipped << " lines skipped ("
            << FormatCivilDate(AddDays(today, -kHistoryDays)) << " to " << FormatCivilDate(today) << ")\n";
    } else {
        err << code << ": " << result.failure << "; the stored days are kept\n";
    }
    // The averages follow the stored days, whether or not they were just replaced.
    printAverages(UpdateMovingAverages(db, code, today), out);
    // Returns 1 when the import failed, even though the averages were still printed.
    return result.replaced ? 0 : 1;
}

} // namespace

std::optional<std::string> HistoryUsageError(const std::string& command, const std::vector<std::string>& args)
{
    if (command == "history") {
        if (args.empty() || args[0].starts_with("--"))
            return "history needs a CODE";
        // Only --show may follow the code, so "history sh600519 --full" is rejected.
        if (args.size() > 2 || (args.size() == 2 && args[1] != "--show"))
            return "usage: history CODE [--show]";
        return std::nullopt;
    }
    if (command == "averages") {
        // The code is optional here; with none, RunHistoryCommand passes an empty code to
        // UpdateMovingAverages.
        if (args.size() > 1 || (args.size() == 1 && args[0].starts_with("--")))
            return "usage: averages [CODE]";
        return std::nullopt;
    }
    return "unknown command " + command;
}

int RunHistoryCommand(Database& db, const std::string& command, const std::vector<std::string>& args, std::ostream& out,
    std::ostream& err)
{
    // Relies on HistoryUsageError having passed. history always has a code by this point, averages
    // may not, and an empty code skips the watch-list check.
    const std::string code = args.empty() ? std::string() : args[0];
    if (!code.empty() && !IsOnWatchList(db, code)) {
        err << "not on the watch list: " << code << "\n";
        return 1;
    }
    if (command == "averages") {
        printAverages(UpdateMovingAverages(db, code, localToday()), out);
        return 0;
    }
    // Once the arguments are validated, two of them can only be CODE --show, since averages has
    // already returned.
    if (args.size() == 2) {
        printStoredDays(db, code, out);
        return 0;
    }
    return importHistory(db, code, out, err);
}

} // namespace tolvanik::cli
