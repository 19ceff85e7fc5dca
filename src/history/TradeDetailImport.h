#pragma once

#include "calendar/CivilDate.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvanik {

class Database;
class TradeDetailSource;

// One trade as the services give it, every figure as text ("--" for no change stays "--").
struct TradeDetailRow {
    std::string ttime; // "HH:MM:SS"
    std::string cjj; // price
    std::string jgbd; // change from the trade before
    std::string cjl; // volume in lots
    std::string cje; // amount in yuan
    std::string xz; // 买盘, 卖盘 or 中性盘
};

// Where the trade-detail import writes files: downloads go to a private folder and are removed
// after import; the CSV copies of spreadsheets go beside the program's data folder and stay.
struct TradeDetailFolders {
    std::filesystem::path temp;
    std::filesystem::path csv;
};

// For a database at <dir>/Data/Data.db: temp = <dir>/Data/tmp, csv = <dir>. For a database in a
// folder not named Data, the CSV copies go into the database's own folder.
TradeDetailFolders TradeDetailFoldersFor(const std::string& databasePath);

// A new empty file in folder (created when missing) named from the local time now: year, month,
// day, hour, minute, second and millisecond without leading zeros, then extension (".xls"). A
// name already taken gets "_2", "_3" ... before the extension.
std::filesystem::path MakeTempFileName(const std::filesystem::path& folder, std::string_view extension);

// The trade lines of a tab-separated text (UTF-8): the first line is the header; each further
// non-empty line gives fields 1 to 6.
std::vector<TradeDetailRow> ImportTradeDetailText(std::string_view text);

// The trades of a downloaded workbook: the first sheet's used range without its first row, each
// row read into a buffer of 11 cells (columns A to K), columns A to F kept. nullopt when the file
// is not a readable workbook.
std::optional<std::vector<TradeDetailRow>> ImportTradeDetailSheet(const std::filesystem::path& file);

// Writes the CSV copy of the workbook's first sheet into folder, named by MakeTempFileName with
// ".csv"; the path written, or nullopt when the workbook cannot be read or the file not written.
std::optional<std::filesystem::path> SaveSpreadsheetAsCsv(
    const std::filesystem::path& file, const std::filesystem::path& folder);

// Pauses between tries and requests; tests pass one that does not sleep.
using Pause = std::function<void(std::chrono::milliseconds)>;
void SleepFor(std::chrono::milliseconds duration);

// The day count chosen in the "最近 N 天" box: a whole number from 1 to 120, else nullopt.
std::optional<int> ParseTradeDayCount(std::string_view text);
// Shown when ParseTradeDayCount refuses the text; nothing has been changed then.
extern const char* const kTradeDayCountMessage;

struct TradeDetailProgress {
    CivilDate day; // the trading day being fetched
    int index = 0; // 1-based number of the day being sought
    int total = 0; // days sought: the day count + 1
};
// "正在获取 2015-06-11（3/31）"
std::string FormatTradeDetailProgress(const TradeDetailProgress& progress);

enum class TradeDayOutcome {
    Fetched, // brought by the source
    KeptStored, // not served any more; the stored rows of the day stay and the day counts
    Failed, // no usable download
    NoSource, // no source serves the day and nothing is stored for it
};
const char* TradeDayOutcomeText(TradeDayOutcome outcome);

struct TradeDetailDayReport {
    CivilDate day;
    TradeDayOutcome outcome = TradeDayOutcome::Failed;
    std::string kind; // "spreadsheet", "text", "live" or empty
    int rows = 0;
    std::string note; // why a day failed, or what went wrong beside it
};

enum class TradeWalkEnd {
    Complete, // count + 1 days found
    Bounded, // 10 trading days in a row without a day, or 400 calendar days walked back
    Stopped, // the stop flag was set; nothing changed
    NoCode, // no stock selected; nothing done
    InvalidCount, // a day count outside 1..120; nothing done
};

struct TradeDetailWalkResult {
    TradeWalkEnd end = TradeWalkEnd::Complete;
    int daysFound = 0;
    int daysWanted = 0; // count + 1
    int rowsStored = 0; // rows written for the days brought
    bool replaced = false; // the stock's rows were replaced
    std::vector<TradeDetailDayReport> days; // every trading day tried, newest first
    std::string message; // "下载完成" or what else the user is to be told
};

struct TradeDetailWalkOptions {
    std::function<void(const TradeDetailProgress&)> progress; // before each trading day is fetched
    std::function<void(const TradeDetailDayReport&)> dayDone; // after each trading day
    const std::atomic<bool>* stop = nullptr; // checked after each day
    int maxFailuresInRow = 10;
    int maxDaysBack = 400;
};

// One trading day of the walk: fetched from the source, or, on a source that keeps stored days,
// kept when the table already holds rows of the code for that day. Only reads db.
struct TradeDetailDayImport {
    TradeDetailDayReport report;
    std::vector<TradeDetailRow> rows; // the day's trades when fetched
};
TradeDetailDayImport ImportTradeDetailDay(
    Database& db, const std::string& code, const CivilDate& day, const CivilDate& today, TradeDetailSource& source);

// The trade-detail walk: from today back one calendar day at a time, skipping days DescribeDay
// marks as closed, until count + 1 days were found or the bound is reached. The days gathered
// then replace the stock's rows in one transaction (on a source that keeps stored days, the kept
// days stay); a walk that was stopped or brought no day leaves the table as it was. Runs on any
// thread that owns db. Throws DatabaseError.
TradeDetailWalkResult ImportTradeDetails(Database& db, const std::string& code, const std::string& name, int count,
    const CivilDate& today, TradeDetailSource& source, const TradeDetailWalkOptions& options = {});

// The days stored for a code, ISO text, newest first.
std::vector<std::string> StoredTradeDays(Database& db, const std::string& code);

} // namespace tolvanik
