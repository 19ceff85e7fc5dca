/*
 * Runs the trades command: the arguments are checked first, and only then is the database opened
 * through the supplied callback. With --show it prints the stored trade-detail rows. Otherwise it
 * builds a trade-detail source from the folders tied to the database path, hands the walk over the
 * last N trading days to ImportTradeDetails, prints one line per day from its callbacks, and
 * finishes with the summary.
 */
#include "TradeCommands.h"

#include "history/SpreadsheetReader.h"
#include "history/TradeDetailImport.h"
#include "history/TradeDetailSources.h"
#include "store/Database.h"

#include <chrono>
#include <ctime>
#include <optional>
#include <ostream>

namespace tolvanik::cli {

namespace {

CivilDate LocalToday()
{
    // Today's date in the machine's local time zone; tm_year counts from 1900 and tm_mon from 0,
    // hence the offsets.
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return { local.tm_year + 1900, local.tm_mon + 1, local.tm_mday };
}

std::string StockName(Database& db, const std::string& code)
{
    // t_ss is asked first and t_gp second; the first non-null name wins, and a code found in
    // neither gives empty text.
    for (const char* sql : { "select name from t_ss where code=?1", "select name from t_gp where code=?1" }) {
        Statement query = db.prepare(sql);
        query.bind(1, code);
        if (query.step() && !query.isNull(0))
            return query.text(0);
    }
    return {};
}

std::string CellText(const Statement& row, int column)
{
    if (row.isNull(column))
        return {};
    // Integer and real cells both go through FormatGeneralNumber so they print in one number
    // style; text and other types print as stored.
    if (row.type(column) == Statement::Type::Real || row.type(column) == Statement::Type::Integer)
        return FormatGeneralNumber(row.real(column));
    return row.text(column);
}

int Show(Database& db, const std::string& code, std::ostream& out)
{
    // Rows come back in id order; when none are stored only the header line is printed, and the
    // status is still 0.
    Statement rows = db.prepare("select ddate,ttime,cjj,jgbd,cjl,cje,xz from t_cj_mx where code=?1 order by id");
    rows.bind(1, code);
    out << "日期\t时间\t成交价\t成交差额\t成交量\t成交额\t性质\n";
    while (rows.step()) {
        for (int c = 0; c < 7; ++c)
            out << (c ? "\t" : "") << CellText(rows, c);
        out << "\n";
    }
    return 0;
}

} // namespace

int RunTradesCommand(const std::vector<std::string>& args, const std::function<Database&()>& openDatabase,
    std::ostream& out, std::ostream& err)
{
    // The code must come first and must not look like an option. This check and every later usage
    // error return 2 before openDatabase is called.
    if (args.empty() || args[0].starts_with("--")) {
        err << "tolvanik-cli: trades needs a CODE\n";
        return 2;
    }
    const std::string& code = args[0];
    bool show = false;
    int days = 30;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--show") {
            show = true;
        } else if (args[i] == "--days" && i + 1 < args.size()) {
            const std::optional<int> count = ParseTradeDayCount(args[++i]);
            if (!count) {
                err << "tolvanik-cli: " << kTradeDayCountMessage << "\n";
                return 2;
            }
            days = *count;
        } else {
            err << "tolvanik-cli: trades: unknown or incomplete option " << args[i] << "\n";
            return 2;
        }
    }

    // --show takes precedence over --days: a given count is still parsed and checked, but it is
    // not used.
    Database& db = openDatabase();
    if (show)
        return Show(db, code, out);

    const auto source = MakeTradeDetailSource(TradeDetailFoldersFor(db.path()));
    TradeDetailWalkOptions options;
    // Progress is flushed with a trailing space and no newline, so it shares a line with the day
    // report that dayDone writes after it.
    options.progress = [&](const TradeDetailProgress& p) { out << FormatTradeDetailProgress(p) << " " << std::flush; };
    options.dayDone = [&](const TradeDetailDayReport& day) {
        out << TradeDayOutcomeText(day.outcome);
        if (!day.kind.empty())
            out << " " << day.kind;
        // The row count appears only for a fetched day, and kind and note appear only when they
        // are non-empty.
        if (day.outcome == TradeDayOutcome::Fetched)
            out << " " << day.rows << " rows";
        if (!day.note.empty())
            out << " (" << day.note << ")";
        out << "\n";
    };
    const TradeDetailWalkResult result
        = ImportTradeDetails(db, code, StockName(db, code), days, LocalToday(), *source, options);
    out << result.message << "\n";
    out << "days found " << result.daysFound << " of " << result.daysWanted << ", rows stored " << result.rowsStored
        << (result.replaced ? "" : ", stored rows unchanged") << "\n";
    // Only a walk that ended Complete gives 0; any other end gives 1, even when rows were stored.
    return result.end == TradeWalkEnd::Complete ? 0 : 1;
}

} // namespace tolvanik::cli
