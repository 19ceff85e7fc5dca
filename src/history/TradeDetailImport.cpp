/*
 * Imports a stock's trade details for recent trading days into the t_cj_mx table, and provides the
 * helpers that path uses. ImportTradeDetails walks back from today one calendar day at a time and
 * asks a TradeDetailSource for each trading day through ImportTradeDetailDay. It collects fetched
 * rows and kept stored days in memory. Only when the walk ends without being stopped, and at least
 * one day was fetched, does ReplaceTradeDetails rewrite the code's rows in one transaction.
 * Sources turn downloads into TradeDetailRow lists with ImportTradeDetailText and
 * ImportTradeDetailSheet, and name their temporary files with MakeTempFileName.
 */
#include "history/TradeDetailImport.h"

#include "calendar/DescribeDay.h"
#include "history/SpreadsheetReader.h"
#include "history/TradeDetailSources.h"
#include "quotes/FieldExtraction.h"
#include "store/Database.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <thread>
#include <unistd.h>

namespace tolvanik {

namespace {

// The sheet import places each row's cells by absolute column into this many slots; only the first
// six become trade fields.
constexpr int kRowBufferCells = 11; // columns A to K

// Splits on LF and drops one CR before it, so CRLF and LF texts give the same lines. A text ending
// in a line break yields an empty last line, and an empty text yields one empty line.
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == text.size())
            break;
        start = end + 1;
    }
    return lines;
}

std::string TimeNameStem()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local {};
    // localtime_r fills local itself instead of returning a shared static buffer.
    localtime_r(&seconds, &local);
    // Fields are joined without padding, so 2015-06-11 09:05:03.045 gives 2015611953 followed by
    // 45. Two different moments can therefore give the same stem, which MakeTempFileName resolves
    // by suffixing.
    return std::to_string(local.tm_year + 1900) + std::to_string(local.tm_mon + 1) + std::to_string(local.tm_mday)
        + std::to_string(local.tm_hour) + std::to_string(local.tm_min) + std::to_string(local.tm_sec)
        + std::to_string(millis);
}

bool HasStoredDay(Database& db, const std::string& code, const std::string& day)
{
    Statement query = db.prepare("select 1 from t_cj_mx where code=?1 and ddate=?2 limit 1");
    query.bind(1, code).bind(2, day);
    // A row returned means the code has at least one stored trade for that day.
    return query.step();
}

// Replaces the code's rows: days not kept go, the days brought are inserted in walk order.
int ReplaceTradeDetails(Database& db, const std::string& code, const std::string& name,
    const std::vector<std::pair<std::string, std::vector<TradeDetailRow>>>& brought, const std::set<std::string>& kept)
{
    // All deletes and inserts run inside tx and are committed together by the single commit at the
    // end.
    Transaction tx(db);
    Statement remove = db.prepare("delete from t_cj_mx where code=?1 and ddate=?2");
    Statement removeUndated = db.prepare("delete from t_cj_mx where code=?1 and ddate is null");
    // Every stored day not in kept goes, including each day being brought again, so a fetched day
    // never doubles its stored rows.
    for (const std::string& day : StoredTradeDays(db, code)) {
        if (!kept.contains(day))
            remove.bind(1, code).bind(2, day).execute();
    }
    // Rows without a date never belong to a kept day and are always removed.
    removeUndated.bind(1, code).execute();
    Statement insert = db.prepare("insert into t_cj_mx(code,name,ddate,ttime,cjj,jgbd,cjl,cje,xz) "
                                  "values(?1,?2,?3,?4,?5,?6,?7,?8,?9)");
    int rows = 0;
    for (const auto& [day, trades] : brought) {
        for (const TradeDetailRow& trade : trades) {
            insert.bind(1, code).bind(2, name).bind(3, day).bind(4, trade.ttime);
            insert.bindNumberOrNull(5, trade.cjj).bindNumberOrNull(6, trade.jgbd);
            insert.bindNumberOrNull(7, trade.cjl).bindNumberOrNull(8, trade.cje);
            insert.bind(9, trade.xz).execute();
            ++rows;
        }
    }
    tx.commit();
    // Counts only the rows inserted here; the rows of kept days are not included.
    return rows;
}

} // namespace

const char* const kTradeDayCountMessage = "天数必须是 1 到 120 之间的整数";

TradeDetailFolders TradeDetailFoldersFor(const std::string& databasePath)
{
    // absolute resolves a relative path against the current directory first, so a bare file name
    // still yields a real parent folder.
    const std::filesystem::path folder = std::filesystem::absolute(databasePath).parent_path();
    TradeDetailFolders folders;
    folders.temp = folder / "tmp";
    // The folder name must be exactly Data. Example: /srv/db/x.db gives temp /srv/db/tmp and csv
    // /srv/db.
    folders.csv = folder.filename() == "Data" ? folder.parent_path() : folder;
    return folders;
}

std::filesystem::path MakeTempFileName(const std::filesystem::path& folder, std::string_view extension)
{
    std::filesystem::create_directories(folder);
    const std::string stem = TimeNameStem();
    // Tries the plain stem first, then stem_2, stem_3 and so on. Each try creates the file itself,
    // so the returned path already exists and is empty.
    for (int n = 1;; ++n) {
        const std::string name = stem + (n == 1 ? "" : "_" + std::to_string(n)) + std::string(extension);
        const std::filesystem::path path = folder / name;
        // O_EXCL claims the name, so two imports at the same millisecond never share a file.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Any error other than a taken name, or a 1001st taken name, ends the search with
        // filesystem_error, which SaveSpreadsheetAsCsv catches.
        if (errno != EEXIST || n > 1000)
            throw std::filesystem::filesystem_error(
                "cannot create a temporary file", path, std::error_code(errno, std::generic_category()));
    }
}

std::vector<TradeDetailRow> ImportTradeDetailText(std::string_view text)
{
    std::vector<TradeDetailRow> rows;
    const std::vector<std::string> lines = SplitLines(text);
    // Index 0 is the header line and is never read as a trade.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue; // the final line break leaves an empty last line
        const std::string& line = lines[i];
        // Tab-separated fields 1 to 6 fill time, price, change, volume, amount and side in that
        // order.
        rows.push_back({ ExtractField(line, "\t", 1), ExtractField(line, "\t", 2), ExtractField(line, "\t", 3),
            ExtractField(line, "\t", 4), ExtractField(line, "\t", 5), ExtractField(line, "\t", 6) });
    }
    return rows;
}

std::optional<std::vector<TradeDetailRow>> ImportTradeDetailSheet(const std::filesystem::path& file)
{
    const std::optional<SheetRange> range = ReadFirstSheet(file);
    if (!range)
        return std::nullopt;
    std::vector<TradeDetailRow> rows;
    // The first used row is the header.
    for (std::size_t r = 1; r < range->rows.size(); ++r) {
        std::string buffer[kRowBufferCells];
        const auto& cells = range->rows[r];
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // Cells keep their sheet column: a range starting at column B puts its first cell in
            // buffer[1], so buffer[0] stays empty.
            const std::size_t column = static_cast<std::size_t>(range->firstColumn) + c;
            if (column < kRowBufferCells)
                buffer[column] = cells[c]; // columns past K do not fit the buffer and are not used
        }
        // Columns A to F become the six fields; G to K are copied into the buffer but not used.
        rows.push_back({ buffer[0], buffer[1], buffer[2], buffer[3], buffer[4], buffer[5] });
    }
    return rows;
}

std::optional<std::filesystem::path> SaveSpreadsheetAsCsv(
    const std::filesystem::path& file, const std::filesystem::path& folder)
{
    // The sheet is read here on its own, so the CSV holds every used cell, header and all columns
    // included, whatever the trade import keeps.
    const std::optional<SheetRange> range = ReadFirstSheet(file);
    if (!range)
        return std::nullopt;
    // MakeTempFileName reports an unusable folder by throwing; that becomes nullopt, like a write
    // failure.
    try {
        const std::filesystem::path csv = MakeTempFileName(folder, ".csv");
        std::ofstream out(csv, std::ios::binary | std::ios::trunc);
        out << SheetRangeAsCsv(*range);
        out.close();
        // A failed write leaves no partial CSV behind; an error while removing it is ignored.
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(csv, ignored);
            return std::nullopt;
        }
        return csv;
    } catch (const std::filesystem::filesystem_error&) {
        return std::nullopt;
    }
}

void SleepFor(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

std::optional<int> ParseTradeDayCount(std::string_view text)
{
    int value = 0;
    // from_chars takes no leading space or plus sign, so " 5" and "+5" fail. "12a" stops before
    // the end, "-5" is below 1, and a value too large for int sets ec.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc {} || end != text.data() + text.size() || value < 1 || value > 120)
        return std::nullopt;
    return value;
}

std::string FormatTradeDetailProgress(const TradeDetailProgress& progress)
{
    // index and total come from the walk: daysFound + 1 of count + 1.
    return "正在获取 " + FormatCivilDate(progress.day) + "（" + std::to_string(progress.index) + "/"
        + std::to_string(progress.total) + "）";
}

const char* TradeDayOutcomeText(TradeDayOutcome outcome)
{
    switch (outcome) {
    case TradeDayOutcome::Fetched:
        return "fetched";
    case TradeDayOutcome::KeptStored:
        return "kept";
    case TradeDayOutcome::Failed:
        return "failed";
    case TradeDayOutcome::NoSource:
        return "no source";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

std::vector<std::string> StoredTradeDays(Database& db, const std::string& code)
{
    // Text order equals date order for ISO dates such as 2015-06-11, so desc gives newest first.
    Statement query = db.prepare("select distinct ddate from t_cj_mx where code=?1 and ddate is not null "
                                 "order by ddate desc");
    query.bind(1, code);
    std::vector<std::string> days;
    while (query.step())
        days.push_back(query.text(0));
    return days;
}

TradeDetailDayImport ImportTradeDetailDay(
    Database& db, const std::string& code, const CivilDate& day, const CivilDate& today, TradeDetailSource& source)
{
    TradeDayFetch fetch = source.fetchDay(code, day, today);
    TradeDetailDayImport imported;
    imported.report = { day, fetch.outcome, fetch.kind, static_cast<int>(fetch.rows.size()), fetch.note };
    // A day no source serves still counts when the source keeps stored days and the table has rows
    // for it. It then becomes KeptStored, so ReplaceTradeDetails leaves those rows.
    if (fetch.outcome == TradeDayOutcome::NoSource && source.keepsStoredDays()
        && HasStoredDay(db, code, FormatCivilDate(day))) {
        imported.report.outcome = TradeDayOutcome::KeptStored;
        imported.report.kind = "stored";
    }
    // Rows are handed on only for a fetched day; any other outcome returns no rows.
    if (fetch.outcome == TradeDayOutcome::Fetched)
        imported.rows = std::move(fetch.rows);
    return imported;
}

TradeDetailWalkResult ImportTradeDetails(Database& db, const std::string& code, const std::string& name, int count,
    const CivilDate& today, TradeDetailSource& source, const TradeDetailWalkOptions& options)
{
    TradeDetailWalkResult result;
    // No code means nothing is read or written, and the plain finished message is used.
    if (code.empty()) {
        result.end = TradeWalkEnd::NoCode;
        result.message = "下载完成";
        return result;
    }
    if (count < 1 || count > 120) {
        result.end = TradeWalkEnd::InvalidCount;
        result.message = kTradeDayCountMessage;
        return result;
    }
    // One more day than asked: count 30 seeks 31 trading days.
    result.daysWanted = count + 1;

    std::vector<std::pair<std::string, std::vector<TradeDetailRow>>> brought;
    std::set<std::string> gathered; // the days this walk already has
    std::set<std::string> kept;
    int failuresInRow = 0;
    bool bounded = false;
    // back counts calendar days from today. The loop ends when enough days are found, when back
    // passes maxDaysBack (with 400, days 0 to 400 are tried), or after maxFailuresInRow trading
    // days in a row gave no day.
    for (int back = 0; result.daysFound < result.daysWanted; ++back) {
        if (back > options.maxDaysBack || failuresInRow >= options.maxFailuresInRow) {
            bounded = true;
            break;
        }
        const CivilDate day = AddDays(today, -back);
        // Days DescribeDay marks as closed are skipped before any fetch and count neither as tries
        // nor as failures.
        if (DescribeDay(day))
            continue;
        const std::string iso = FormatCivilDate(day);
        if (gathered.contains(iso))
            continue;
        // Progress is reported before the fetch and numbers the day being sought, not the days
        // tried.
        if (options.progress)
            options.progress({ day, result.daysFound + 1, result.daysWanted });

        TradeDetailDayImport imported = ImportTradeDetailDay(db, code, day, today, source);
        const TradeDetailDayReport& report = imported.report;
        if (report.outcome == TradeDayOutcome::KeptStored)
            kept.insert(iso);
        if (report.outcome == TradeDayOutcome::Fetched)
            brought.emplace_back(iso, std::move(imported.rows));
        // Fetched and kept days both count toward daysWanted and reset the failure run; Failed and
        // NoSource days lengthen it.
        if (report.outcome == TradeDayOutcome::Fetched || report.outcome == TradeDayOutcome::KeptStored) {
            gathered.insert(iso);
            ++result.daysFound;
            failuresInRow = 0;
        } else {
            ++failuresInRow;
        }
        result.days.push_back(report);
        if (options.dayDone)
            options.dayDone(report);
        // Stop is checked only after a whole day. Returning here skips the replace, so the table
        // stays as it was, while the days already done are still reported.
        if (options.stop != nullptr && options.stop->load()) {
            result.end = TradeWalkEnd::Stopped;
            result.message = "已停止，成交明细未改动";
            return result;
        }
    }

    // No fetched day means no write: a walk of only kept days and failures leaves the stored rows
    // untouched.
    if (!brought.empty()) {
        result.rowsStored = ReplaceTradeDetails(db, code, name, brought, kept);
        result.replaced = true;
    }
    // A bounded walk still stores what was fetched; the message tells how many days were found and
    // whether the stored rows were left alone.
    if (bounded) {
        result.end = TradeWalkEnd::Bounded;
        result.message = "下载完成，只找到 " + std::to_string(result.daysFound) + " 天的成交明细";
        if (brought.empty())
            result.message += "，已存的明细未改动";
    } else {
        result.end = TradeWalkEnd::Complete;
        result.message = "下载完成";
    }
    return result;
}

} // namespace tolvanik
