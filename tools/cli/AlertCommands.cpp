/*
 * Turns the CLI's conditions and suggest commands into a ParsedCommand whose run callback prints
 * to the given streams. conditions dumps the alert condition rows under a header line, and suggest
 * prints the suggested alert values for one watch-list stock. Wrong arguments set usageError at
 * parse time, and run is then not assigned.
 */
#include "AlertCommands.h"

#include "alerts/AlertConditionList.h"
#include "alerts/AlertPrices.h"
#include "alerts/AlertSuggestion.h"
#include "store/Database.h"
#include "store/Number.h"

#include <ostream>

namespace tolvanik::cli {

namespace {

constexpr int kOk = 0;
constexpr int kError = 1;

int printConditions(Database& db, std::ostream& out)
{
    out << "id";
    for (const auto& c : AlertColumns())
        out << "\t" << c.name;
    out << "\n";
    for (const auto& row : AlertConditionList(db).rows()) {
        out << row.id;
        for (const auto& v : row.values)
            out << "\t" << v;
        out << "\n";
    }
    return kOk;
}

int printSuggestion(Database& db, const std::string& code, std::ostream& out, std::ostream& err)
{
    auto inputs = ReadSuggestionInputs(db, code);
    if (!inputs) {
        err << "not on the watch list: " << code << "\n";
        return kError;
    }
    // Only the lowest-id alert record for the code supplies planned prices, and a NULL price
    // becomes 0. With no record, the inputs keep what ReadSuggestionInputs gave.
    auto planned = db.prepare("SELECT mcj, mrj FROM t_yj WHERE code = ?1 ORDER BY id LIMIT 1");
    planned.bind(1, code);
    if (planned.step()) {
        inputs->plannedSell = planned.optionalReal(0).value_or(0.0);
        inputs->plannedBuy = planned.optionalReal(1).value_or(0.0);
    }
    for (const auto& s : SuggestAlertValues(*inputs))
        out << s.column << "\t" << FormatPrice(s.value) << "\n";
    return kOk;
}

} // namespace

ParsedCommand ParseAlertCommand(const std::string& command, const std::vector<std::string>& args)
{
    ParsedCommand p;
    if (command == "conditions") {
        p.known = true;
        if (!args.empty())
            p.usageError = "conditions takes no arguments";
        else
            p.run = [](Database& db, std::ostream& out, std::ostream&) { return printConditions(db, out); };
    } else if (command == "suggest") {
        p.known = true;
        // A lone argument starting with -- is taken as an option, not a code, and gives the usage
        // error.
        if (args.size() != 1 || args[0].rfind("--", 0) == 0) {
            p.usageError = "suggest needs exactly one CODE";
        } else {
            const std::string code = args[0];
            p.run = [code](Database& db, std::ostream& out, std::ostream& err) {
                return printSuggestion(db, code, out, err);
            };
        }
    }
    return p;
}

} // namespace tolvanik::cli
