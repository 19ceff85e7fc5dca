/*
 * Parses the edit, remove and clear commands into ParsedCommand values, so that wrong usage is
 * known before any database is opened. A parser returns either a usage error or a run closure that
 * holds copies of the parsed values; the caller then opens the database and calls run. Commands it
 * does not handle come back with known false, which lets the caller try another parser.
 */
#include "WatchListCommands.h"

#include "stocks/WatchListEditing.h"
#include "store/Database.h"

#include <optional>
#include <ostream>

namespace tolvanik::cli {

namespace {

constexpr int kOk = 0;
constexpr int kError = 1;

// known is set together with the error, so the caller treats the command as this parser's and
// reports the message instead of trying the next parser.
ParsedCommand wrongUsage(std::string message)
{
    ParsedCommand p;
    p.known = true;
    p.usageError = std::move(message);
    return p;
}

// rfind starting at position 0 can only match at the start, so this is a prefix test for "--".
bool isOption(const std::string& arg) { return arg.rfind("--", 0) == 0; }

ParsedCommand parseEdit(const std::vector<std::string>& args)
{
    if (args.empty() || isOption(args[0]))
        return wrongUsage("edit needs a CODE");
    const std::string code = args[0];
    std::optional<std::string> cost, shares, rise, fall, turnover;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Each flag is mapped to the optional it fills; anything else, including a second bare
        // argument, is an unknown option. A flag given twice keeps its last value.
        std::optional<std::string>* target = flag == "--cost" ? &cost
            : flag == "--shares"                              ? &shares
            : flag == "--rise"                                ? &rise
            : flag == "--fall"                                ? &fall
            : flag == "--turnover"                            ? &turnover
                                                              : nullptr;
        if (!target)
            return wrongUsage("unknown option " + flag);
        if (i + 1 >= args.size())
            return wrongUsage(flag + " needs a value");
        *target = args[++i];
    }
    ParsedCommand p;
    p.known = true;
    // The closure copies the code and the five optionals because it runs after this function has
    // returned.
    p.run = [=](Database& db, std::ostream& out, std::ostream& err) {
        auto entry = FindWatchListEntryByCode(db, code);
        if (!entry) {
            err << "not on the watch list: " << code << "\n";
            return kError;
        }
        StockSettings s = entry->settings;
        // Only the flags that were given replace the stored settings; their values are passed on
        // as text, unchecked at this point.
        s.cost = cost.value_or(s.cost);
        s.shares = shares.value_or(s.shares);
        s.rise = rise.value_or(s.rise);
        s.fall = fall.value_or(s.fall);
        s.turnover = turnover.value_or(s.turnover);
        EditResult r = UpdateStockSettings(db, entry->id, s);
        if (!r.ok()) {
            err << r.message << "\n";
            return kError;
        }
        out << "updated " << code << "\n";
        return kOk;
    };
    return p;
}

ParsedCommand parseRemove(const std::vector<std::string>& args)
{
    if (args.size() != 1 || isOption(args[0]))
        return wrongUsage("remove needs exactly one CODE");
    const std::string code = args[0];
    ParsedCommand p;
    p.known = true;
    p.run = [=](Database& db, std::ostream& out, std::ostream& err) {
        auto entry = FindWatchListEntryByCode(db, code);
        // A missing code becomes a NotListed result so both failures share one path. Any failing
        // result, whatever its status, is reported as not on the watch list.
        EditResult r = entry ? RemoveStock(db, entry->id) : EditResult { EditStatus::NotListed, {}, 0 };
        if (!r.ok()) {
            err << "not on the watch list: " << code << "\n";
            return kError;
        }
        out << "removed " << code << "\n";
        return kOk;
    };
    return p;
}

ParsedCommand parseClear(const std::vector<std::string>& args)
{
    // Only the single argument --yes confirms; no arguments, other text or extra arguments all
    // count as wrong usage.
    if (args.size() != 1 || args[0] != "--yes")
        return wrongUsage("clear empties the watch list and all daily history; confirm with: clear --yes");
    ParsedCommand p;
    p.known = true;
    p.run = [](Database& db, std::ostream& out, std::ostream&) {
        ClearResult r = ClearWatchList(db);
        out << "removed " << r.stocks << " stocks and " << r.historyRows << " daily history rows\n";
        return kOk;
    };
    return p;
}

} // namespace

ParsedCommand ParseWatchListCommand(const std::string& command, const std::vector<std::string>& args)
{
    if (command == "edit")
        return parseEdit(args);
    if (command == "remove")
        return parseRemove(args);
    if (command == "clear")
        return parseClear(args);
    // A default ParsedCommand has known false, an empty usageError and no run.
    return {};
}

} // namespace tolvanik::cli
