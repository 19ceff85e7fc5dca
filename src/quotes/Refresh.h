#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace tolvanik {

class Database;
class QuoteSource;

// Tick streaks of one stock, kept for the program's run and copied into its row on every tick.
struct Streak {
    int rising = 0;
    int falling = 0;
    int unchanged = 0;
    std::string trend; // "↑", "↓" or "--"; empty before the first tick
};

// Moves a streak on by one tick in which the price went from previous to price: a rise or a fall
// starts its own run afresh and ends the other two; an unchanged price adds to its own run only.
void AdvanceStreak(Streak& streak, double previous, double price);

// Streaks belong to the stock, not to its position in a batch, so a change of the monitored set
// or its order never hands one stock's counts to another.
class StreakBook final {
public:
    Streak& at(const std::string& code) { return m_byCode[code]; }
    const Streak* find(const std::string& code) const;
    void clear() { m_byCode.clear(); }
    std::size_t size() const { return m_byCode.size(); }

private:
    std::unordered_map<std::string, Streak> m_byCode;
};

enum class SkipReason {
    NoLine, // the answer held no line for the code; its row is left as it was
    EmptyLine, // an empty line in the answer
    CodeNotInBatch, // a line naming a code that was not asked for (such as v_pv_none_match)
    DuplicateLine, // a second line for a code already written in this batch
    ExtraLine, // a line naming no code, beyond the codes asked for
    NonNumericPrice, // field 4 is not a number
    NotARecord, // fewer than four fields: a truncated line or no quote at all
    AmbiguousCode, // an unnamed line whose digits (field 3) fit two stocks of the batch
    ImplausiblePrice, // negative or above kMaxPlausiblePrice
};
const char* SkipReasonText(SkipReason reason);

struct SkippedLine {
    std::string code; // the row's code, or what the line named
    int line = 0; // 1-based line of the batch's answer; 0 when there was no line
    SkipReason reason = SkipReason::NoLine;
};

// No quote of this market comes near it; a larger price is a garbled line.
constexpr double kMaxPlausiblePrice = 1'000'000;

enum class AlertKind { None, Rise, Fall };

// A written row's alert after this tick: which mark it carries (None: no mark) and why.
struct RowAlert {
    std::string code;
    std::string name;
    AlertKind kind = AlertKind::None;
    double alertPrice = 0; // jg for a rise, dp for a fall
    double price = 0;
};

struct WatchListRefreshResult {
    int monitored = 0; // rows with check set
    int requests = 0;
    int rowsWritten = 0;
    int alerts = 0;
    std::vector<SkippedLine> skipped;
    std::vector<std::string> fetchFailures; // one per batch that brought no text
    std::vector<std::string> shakes; // codes to shake for, in line order
    std::vector<RowAlert> rowAlerts; // one per row written, in line order
};

// A value as the store keeps it: none, an integer, a real or a text.
using StoredValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// What one batch of the watch-list refresh wrote, so views that keep t_ss in memory can take the
// values over instead of reading the table again.
struct WatchListBatch {
    std::vector<std::int64_t> ids; // the rows written, in line order
    // Row after row, the values of WatchListWrittenColumns() in that order.
    std::vector<StoredValue> values;
    // Every monitored row's id in id order; set on a tick's first batch only, so a view can tell
    // that the monitored set has changed since it last read it.
    std::optional<std::vector<std::int64_t>> monitoredIds;
};

// The t_ss columns a watch-list batch writes, in the order of WatchListBatch::values.
const std::vector<std::string>& WatchListWrittenColumns();

// Asked for each alerting line whose row has check1 set: may the desktop monitor shake now?
using ShakeCondition = std::function<bool(const std::string& code)>;
// Called after each batch has been committed, so views can re-read the table.
using BatchDone = std::function<void()>;
// The same for the watch list, with what the batch wrote.
using WatchListBatchDone = std::function<void(WatchListBatch batch)>;

// One pass over the monitored watch-list rows in batches of 58. Streaks move on only for batches
// that were committed. A price of 0 (a suspended stock) is written but raises no alert and leaves
// the streaks and the stored previous price as they were. Throws DatabaseError.
WatchListRefreshResult RefreshWatchList(Database& db, QuoteSource& quotes, StreakBook& streaks,
    const ShakeCondition& mayShake = {}, const WatchListBatchDone& batchDone = {});

struct IndexStripEntry {
    int position = 0; // row position within its batch of four; the strip shows 3 and up in block 3
    std::string code;
    std::string valueText; // field 4 as received
    int rising = 0;
    int falling = 0;
    int unchanged = 0;
};

struct IndexRefreshResult {
    int requests = 0;
    int rowsWritten = 0;
    std::vector<IndexStripEntry> strip;
    std::vector<SkippedLine> skipped;
    std::vector<std::string> fetchFailures;
};

// One pass over t_ss_dp in batches of four; the streaks live in the table. Throws DatabaseError.
IndexRefreshResult RefreshIndices(Database& db, QuoteSource& quotes, const BatchDone& batchDone = {});

// Zeroes the index streaks, as every start of the program does.
void ResetIndexStreaks(Database& db);

struct TickResult {
    WatchListRefreshResult watchList;
    IndexRefreshResult indices;
    std::optional<std::string> databaseError; // set when a database error ended the tick
    bool cancelled = false; // monitoring was stopped during the tick; it wrote nothing after that
    bool ok() const { return !databaseError; }
    // True when the tick asked the service and not one request brought an answer.
    bool everyRequestFailed() const;
    // One line for a terminal or a status bar: rows written, alerts, skipped lines, failures.
    std::string summary() const;
    // A short note on what went wrong (network, skipped lines); empty when all went well.
    std::string note() const;
};

// One monitoring tick: the watch list, then the indices, all within kTickBudget (the source's
// requests are cut off when it is spent). A database error ends the tick; so does a cancel of the
// source (HttpQuoteSource: the Fetcher's cancel flag), which any thread may set at any time.
TickResult RunMonitoringTick(Database& db, QuoteSource& quotes, StreakBook& streaks,
    const ShakeCondition& mayShake = {}, const WatchListBatchDone& watchListBatchDone = {},
    const BatchDone& indexBatchDone = {});

// Gives freed heap memory back to the system after a tick.
void TrimWorkingSet();

} // namespace tolvanik
