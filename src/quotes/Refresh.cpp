/*
 * Runs one monitoring tick. It reads the watched stocks of t_ss and the indices of t_ss_dp, asks
 * the QuoteSource for their quotes in batches, matches each answer line to its row and writes the
 * parsed values back, one transaction per batch. Streaks of rising, falling and unchanged prices
 * advance with each new price. For the watch list they live in the caller's StreakBook and change
 * only after their batch has committed. RunMonitoringTick sets one time budget for both refreshes
 * and collects counts, skipped lines and failures into a TickResult, which summary and note turn
 * into text.
 */
#include "quotes/Refresh.h"

#include "quotes/QuoteRecord.h"
#include "quotes/QuoteSource.h"
#include "quotes/TextEncoding.h"
#include "store/Database.h"
#include "store/Number.h"

#include <iterator>
#include <malloc.h>

namespace tolvanik {

namespace {

// Codes per request: 58 for the watch list, the most one code list may hold, and 4 for the
// indices.
constexpr int kWatchListBatch = 58;
constexpr int kIndexBatch = 4;

// What matchLines decided for one answer line: the batch row it writes, or why it is skipped.
// named keeps the code the line showed, for the skip log.
struct LineMatch {
    int row = -1; // index into the batch, -1 when the line is skipped
    SkipReason reason = SkipReason::NoLine;
    std::string named;
};

// The six digits of a key ("sz000001" -> "000001"): what field 3 of a quote line names.
std::string_view keyDigits(std::string_view key)
{
    // Keys reach here lower-cased, so skipping the letters a-z strips the market: "sh600000" gives
    // "600000".
    std::size_t i = 0;
    while (i < key.size() && key[i] >= 'a' && key[i] <= 'z')
        ++i;
    return key.substr(i);
}

// Lines are matched by the code they name in front of the first field; a line that names none
// is matched by field 3, the stock's digits, and only a line whose field 3 is empty falls back
// to its position among the records. A line that is no record (an HTML tag, a stray word) never
// takes a position, so it cannot push the real lines onto the wrong rows.
std::vector<LineMatch> matchLines(
    const std::vector<std::string_view>& lines, const std::vector<std::string>& keys, std::vector<bool>& matched)
{
    // matched holds one flag per key and is cleared on every call; runBatches reads it afterwards
    // to log the rows that got no line.
    std::vector<LineMatch> out(lines.size());
    matched.assign(keys.size(), false);
    // Counts only lines that look like records and name no code; a position is used only when
    // field 3 is empty.
    int position = 0;
    FieldSplitter fields;
    for (std::size_t s = 0; s < lines.size(); ++s) {
        LineMatch& m = out[s];
        std::string_view line = lines[s];
        // A line of blanks only is skipped without taking a position.
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            m.reason = SkipReason::EmptyLine;
            continue;
        }
        std::string_view named = NamedCode(line);
        int row = -1;
        if (!named.empty()) {
            // Lower-cased like the keys, so "V_SH600000=" matches the key "sh600000".
            m.named = AsciiLower(named);
            for (std::size_t k = 0; k < keys.size(); ++k) {
                if (keys[k] == m.named) {
                    row = static_cast<int>(k);
                    break;
                }
            }
            if (row < 0) {
                m.reason = SkipReason::CodeNotInBatch;
                continue;
            }
        } else {
            fields.reset(line, '~', QuoteField::Price);
            // A line with fewer than QuoteField::Price fields split at '~' is no record and takes
            // no position.
            if (fields.count() < QuoteField::Price) {
                m.reason = SkipReason::NotARecord;
                continue;
            }
            // The position is taken before field 3 is read, so records matched by their digits
            // still use one up. With records at positions 0, 1 and 2, where only the third lacks
            // digits, that one goes to row 2.
            const int linePosition = position++;
            const std::string_view digits = fields.field(QuoteField::Code);
            if (digits.empty()) {
                // More positional records than keys cannot be placed: a fifth digitless record in
                // a batch of four is an extra line.
                if (linePosition >= static_cast<int>(keys.size())) {
                    m.reason = SkipReason::ExtraLine;
                    continue;
                }
                row = linePosition;
            } else {
                int candidates = 0;
                for (std::size_t k = 0; k < keys.size(); ++k) {
                    if (keyDigits(keys[k]) == digits) {
                        ++candidates;
                        row = static_cast<int>(k);
                    }
                }
                // Two stocks of the batch with these digits (sh000001, sz000001): only the one at
                // the line's own position can be meant, and even that is a guess, so skip.
                if (candidates != 1) {
                    // No key was chosen, so the skip log names the digits the line showed.
                    m.named = std::string(digits);
                    m.reason = candidates == 0 ? SkipReason::CodeNotInBatch : SkipReason::AmbiguousCode;
                    continue;
                }
            }
        }
        // A second line for a row already taken in this batch is skipped, so the first one wins.
        // For a line matched by position or digits, the log names the row's key.
        if (matched[static_cast<std::size_t>(row)]) {
            m.reason = SkipReason::DuplicateLine;
            if (m.named.empty())
                m.named = keys[static_cast<std::size_t>(row)];
            continue;
        }
        matched[static_cast<std::size_t>(row)] = true;
        m.row = row;
    }
    return out;
}

// Joins with ',' and leaves no trailing comma: {"sh600000", "sz000001"} gives "sh600000,sz000001",
// and an empty list gives "".
std::string joinCodes(const std::vector<std::string>& codes)
{
    std::string list;
    for (const auto& c : codes) {
        if (!list.empty())
            list += ',';
        list += c;
    }
    return list;
}

// One watched stock as read from t_ss, together with what this tick computed for it.
struct WatchRow {
    std::int64_t id = 0;
    std::string code;
    std::string key; // the code in lower case: the streaks' key
    std::string name;
    std::optional<double> cost;
    std::int64_t shares = 0;
    // The price the streak compares against (column scj), 0 when it is null.
    double previous = 0;
    // rise and fall are alert thresholds, rounded to cents; a threshold of 0 never alerts.
    double rise = 0;
    double fall = 0;
    bool shake = false;
    Streak next; // written with the row, kept once its batch commits
    // The price to compare against next tick. It is copied into previous only once the batch
    // commits.
    double nextPrevious = 0;
    std::vector<StoredValue> written; // the values of WatchListWrittenColumns() last written
};

// Parameters 1 to 45 are the values of WatchListWrittenColumns, in the same order; parameter 46 is
// the row id.
constexpr const char* kWatchUpdate
    = "UPDATE t_ss SET zxj=?1, lr=?2, zdf=?3, zde=?4, cje=?5, cjl=?6, kpj=?7, zspj=?8, zgj=?9, zdj=?10,"
      " ztj=?11, dtj=?12, hs=?13, syl=?14, zf=?15, zsz=?16, ltsz=?17, wp=?18, np=?19,"
      " lds=?20, lzs=?21, cps=?22, scj=?23, qs=?24,"
      " buy1=?25, buy2=?26, buy3=?27, buy4=?28, buy5=?29,"
      " buy_num1=?30, buy_num2=?31, buy_num3=?32, buy_num4=?33, buy_num5=?34,"
      " sell1=?35, sell2=?36, sell3=?37, sell4=?38, sell5=?39,"
      " sell_num1=?40, sell_num2=?41, sell_num3=?42, sell_num4=?43, sell_num5=?44,"
      " tb=?45 WHERE id=?46";

// Fields written as received (already numbers or empty) for parameters 3..19, in statement order.
constexpr int kPassThroughFields[] = {
    QuoteField::ChangePercent,
    QuoteField::Change,
    QuoteField::Amount,
    QuoteField::Volume,
    QuoteField::Open,
    QuoteField::PreviousClose,
    QuoteField::High,
    QuoteField::Low,
    QuoteField::LimitUp,
    QuoteField::LimitDown,
    QuoteField::TurnoverRate,
    QuoteField::PriceToBook,
    QuoteField::Zf,
    QuoteField::TotalMarketValue,
    QuoteField::FloatMarketValue,
    QuoteField::OuterVolume,
    QuoteField::InnerVolume,
};

// Binds what the store is to keep, as it will keep it.
void bindStored(Statement& st, int index, const StoredValue& value)
{
    // The variant's alternative chooses the bind; monostate, or any other alternative, binds NULL.
    if (const auto* d = std::get_if<double>(&value))
        st.bind(index, *d);
    else if (const auto* i = std::get_if<std::int64_t>(&value))
        st.bind(index, *i);
    else if (const auto* t = std::get_if<std::string>(&value))
        st.bind(index, std::string_view(*t));
    else
        st.bindNull(index);
}

// A field that is a number, or no value: parsed once, bound and handed on as it is.
StoredValue numberOrNull(std::string_view text)
{
    // Text that ParseDecimal rejects, the empty field included, is stored as NULL rather than 0.
    if (auto value = ParseDecimal(text))
        return *value;
    return std::monostate {};
}

// References into the result being filled, so runBatches adds straight to the caller's counters
// and lists.
struct BatchLog {
    int& requests;
    std::vector<std::string>& fetchFailures;
    std::vector<SkippedLine>& skipped;
};

// Runs the rows in batches: one request per batch, each line matched to its row, the batch's
// writes in one transaction. writeLine(row, position in batch, fields) writes one row or returns
// why it skipped the line; committed(row) runs for each written row once its batch has committed,
// so what the program keeps in memory never runs ahead of the database; batchDone(written) runs
// after each batch with the indexes of the rows it wrote (none when its request failed).
template <typename Row, typename WriteLine, typename Committed, typename Done>
void runBatches(Database& db, QuoteSource& quotes, std::vector<Row>& rows, std::size_t batchSize, BatchLog log,
    Done&& batchDone, WriteLine&& writeLine, Committed&& committed)
{
    // Declared outside the loop so each batch reuses their storage.
    std::vector<std::size_t> written;
    std::vector<std::string> keys;
    std::vector<bool> matched;
    FieldSplitter fields;
    // Every batch is asked for at once; the answers are then written batch by batch, in order.
    std::vector<std::string> codeLists;
    // The rows are cut into consecutive slices of batchSize: 130 rows at 58 per batch give lists
    // of 58, 58 and 14 codes.
    for (std::size_t first = 0; first < rows.size(); first += batchSize) {
        std::vector<std::string> codes;
        for (std::size_t i = first; i < std::min(rows.size(), first + batchSize); ++i)
            codes.push_back(rows[i].code);
        codeLists.push_back(joinCodes(codes));
    }
    // Every list counts as a request before any is sent, so a failed or unsent batch still counts;
    // everyRequestFailed compares the failures against this count.
    log.requests += static_cast<int>(codeLists.size());
    std::vector<QuoteAnswer> answers = quotes.fetchQuoteBatches(codeLists);
    // If the source returned fewer answers, the missing ones are empty and handled as failed
    // batches.
    answers.resize(codeLists.size());
    for (std::size_t batch = 0; batch < codeLists.size(); ++batch) {
        // Once monitoring is stopped, the tick writes nothing more.
        if (quotes.cancelled()) {
            log.fetchFailures.push_back("cancelled");
            return;
        }
        const std::size_t first = batch * batchSize;
        // The last slice may be short: with 130 rows, batch 2 starts at 116 and holds 14 rows.
        const std::size_t count = std::min(batchSize, rows.size() - first);
        keys.clear();
        for (std::size_t i = 0; i < count; ++i)
            keys.push_back(AsciiLower(rows[first + i].code));
        QuoteAnswer& answer = answers[batch];
        if (answer.text.empty()) {
            // A failed batch writes nothing, but batchDone still runs, with an empty list of
            // written rows.
            log.fetchFailures.push_back(answer.failure.empty() ? "no answer" : answer.failure);
            written.clear();
            batchDone(written);
            continue;
        }
        const auto lines = SplitQuoteLines(answer.text);
        const auto matches = matchLines(lines, keys, matched);

        written.clear();
        // All writes of the batch share one transaction. committed runs only after the commit, so
        // what is kept in memory never runs ahead of the database.
        Transaction tx(db);
        for (std::size_t s = 0; s < lines.size(); ++s) {
            const LineMatch& m = matches[s];
            // Line numbers in the skip log start at 1; 0 marks a row that got no line at all.
            const int lineNumber = static_cast<int>(s) + 1;
            if (m.row < 0) {
                log.skipped.push_back({ m.named, lineNumber, m.reason });
                continue;
            }
            Row& row = rows[first + static_cast<std::size_t>(m.row)];
            // Split again, this time as far as the last field any reader needs.
            fields.reset(lines[s], '~', QuoteField::LastRead);
            // Lines matched by name were never checked for a field count, so one with too few
            // fields is skipped here as no record.
            std::optional<SkipReason> skip = SkipReason::NotARecord;
            if (fields.count() >= QuoteField::Price)
                skip = writeLine(row, m.row, fields);
            if (skip)
                log.skipped.push_back({ row.code, lineNumber, *skip });
            else
                written.push_back(first + static_cast<std::size_t>(m.row));
        }
        tx.commit();
        for (std::size_t w : written)
            committed(rows[w]);
        // Every row of the batch that no line reached is logged as NoLine with line number 0.
        for (std::size_t k = 0; k < count; ++k) {
            if (!matched[k])
                log.skipped.push_back({ rows[first + k].code, 0, SkipReason::NoLine });
        }
        batchDone(written);
    }
}

} // namespace

// A rise or a fall resets the other two counters. An unchanged price only adds to unchanged and
// keeps the running rise or fall. For example, from rising 3: up gives rising 4; unchanged then
// gives rising 4 and unchanged 1; down then gives falling 1 with rising and unchanged at 0.
void AdvanceStreak(Streak& streak, double previous, double price)
{
    if (price > previous) {
        ++streak.rising;
        streak.falling = 0;
        streak.unchanged = 0;
        streak.trend = "↑";
    } else if (price == previous) {
        ++streak.unchanged;
        streak.trend = "--";
    } else {
        ++streak.falling;
        streak.rising = 0;
        streak.unchanged = 0;
        streak.trend = "↓";
    }
}

const std::vector<std::string>& WatchListWrittenColumns()
{
    // The columns of kWatchUpdate's parameters 1 to 45, in order.
    static const std::vector<std::string> columns = [] {
        // 24 named columns, then buy1..buy5, buy_num1..5, sell1..5 and sell_num1..5, then tb: 24 +
        // 20 + 1 = 45, matching kWatchUpdate's parameters.
        std::vector<std::string> c { "zxj", "lr", "zdf", "zde", "cje", "cjl", "kpj", "zspj", "zgj", "zdj", "ztj", "dtj",
            "hs", "syl", "zf", "zsz", "ltsz", "wp", "np", "lds", "lzs", "cps", "scj", "qs" };
        for (const char* side : { "buy", "buy_num", "sell", "sell_num" }) {
            for (int k = 1; k <= 5; ++k)
                c.push_back(side + std::to_string(k));
        }
        c.push_back("tb");
        return c;
    }();
    return columns;
}

const Streak* StreakBook::find(const std::string& code) const
{
    // Returns a pointer into the map, or nullptr when the code has no streak yet.
    auto it = m_byCode.find(code);
    return it == m_byCode.end() ? nullptr : &it->second;
}

const char* SkipReasonText(SkipReason reason)
{
    // The text shown to the user for each reason; a value not listed gives an empty string.
    switch (reason) {
    case SkipReason::NoLine:
        return "没有收到行情";
    case SkipReason::EmptyLine:
        return "空行";
    case SkipReason::CodeNotInBatch:
        return "行情代码不在请求中";
    case SkipReason::DuplicateLine:
        return "重复的行情";
    case SkipReason::ExtraLine:
        return "多余的行情";
    case SkipReason::NonNumericPrice:
        return "最新价不是数字";
    case SkipReason::NotARecord:
        return "不是行情记录";
    case SkipReason::AmbiguousCode:
        return "行情代码不明确";
    case SkipReason::ImplausiblePrice:
        return "最新价不合理";
    }
    return "";
}

WatchListRefreshResult RefreshWatchList(Database& db, QuoteSource& quotes, StreakBook& streaks,
    const ShakeCondition& mayShake, const WatchListBatchDone& batchDone)
{
    WatchListRefreshResult result;
    std::vector<WatchRow> rows;
    {
        // The column order here sets the indexes read below; the watched rows are those with
        // "check" = 1, in id order.
        auto select = db.prepare(
            "SELECT code, cbj, cygf, scj, jg, dp, check1, id, name FROM t_ss WHERE \"check\" = 1 ORDER BY id");
        while (select.step()) {
            WatchRow r;
            r.code = select.text(0);
            r.cost = select.optionalReal(1);
            r.shares = select.integer(2);
            // A null previous price is read as 0, so the first real price counts as a rise.
            r.previous = select.optionalReal(3).value_or(0.0);
            // Rounded to cents before the price is compared against them.
            r.rise = RoundToCents(select.optionalReal(4).value_or(0.0));
            r.fall = RoundToCents(select.optionalReal(5).value_or(0.0));
            r.shake = select.integer(6) != 0;
            r.id = select.integer(7);
            r.name = select.text(8);
            r.key = AsciiLower(r.code);
            rows.push_back(std::move(r));
        }
    }
    result.monitored = static_cast<int>(rows.size());
    // With nothing monitored no request is made and batchDone is never called.
    if (rows.empty())
        return result;

    auto update = db.prepare(kWatchUpdate);
    BatchLog log { result.requests, result.fetchFailures, result.skipped };
    const std::size_t columnCount = WatchListWrittenColumns().size();
    bool firstBatch = true;
    // Builds the batch handed to the caller. The first call also carries the id of every monitored
    // row. Then come each written row's id and its 45 values, moved out of row.written, so
    // batch.values holds 45 values per id, in the same order as batch.ids.
    const auto handOn = [&](const std::vector<std::size_t>& written) {
        if (!batchDone)
            return;
        WatchListBatch batch;
        if (firstBatch) {
            std::vector<std::int64_t> ids;
            ids.reserve(rows.size());
            for (const WatchRow& r : rows)
                ids.push_back(r.id);
            batch.monitoredIds = std::move(ids);
            firstBatch = false;
        }
        batch.ids.reserve(written.size());
        batch.values.reserve(written.size() * columnCount);
        for (std::size_t w : written) {
            WatchRow& r = rows[w];
            batch.ids.push_back(r.id);
            std::move(r.written.begin(), r.written.end(), std::back_inserter(batch.values));
        }
        batchDone(std::move(batch));
    };
    runBatches(
        db, quotes, rows, kWatchListBatch, log, handOn,
        [&](WatchRow& row, int, const FieldSplitter& fields) -> std::optional<SkipReason> {
            std::string_view priceText = fields.field(QuoteField::Price);
            // An empty price is read as 0, a stock not trading, rather than as a non-numeric one.
            if (priceText.empty())
                priceText = "0";
            auto price = ParseNumber(priceText);
            if (!price)
                return SkipReason::NonNumericPrice;
            // Negative prices and prices above kMaxPlausiblePrice are skipped, and nothing is
            // written for them.
            if (*price < 0 || *price > kMaxPlausiblePrice)
                return SkipReason::ImplausiblePrice;

            // A price of 0 is a stock that is not trading: no move, no alert.
            const bool trading = *price > 0;
            // Works on a copy taken from the committed streak; the StreakBook itself changes only
            // in the committed callback below.
            row.next = streaks.at(row.key);
            row.nextPrevious = row.previous;
            if (trading) {
                AdvanceStreak(row.next, row.previous, *price);
                row.nextPrevious = *price;
            }
            const Streak& st = row.next;

            AlertKind alert = AlertKind::None;
            // Rise is checked first and wins when both thresholds are met. With rise 10.50 and
            // fall 9.80, a price of 10.50 gives Rise, 9.80 gives Fall, and 0 gives neither.
            if (trading && *price >= row.rise && row.rise > 0)
                alert = AlertKind::Rise;
            else if (trading && *price <= row.fall && row.fall > 0)
                alert = AlertKind::Fall;
            if (alert != AlertKind::None) {
                ++result.alerts;
                // A shake needs the row's shake flag and a yes from mayShake; an empty mayShake
                // means no shake.
                if (row.shake && mayShake && mayShake(row.code))
                    result.shakes.push_back(row.code);
            }

            // The values of parameters 1 to 45, kept to be handed on once the batch commits.
            std::vector<StoredValue>& v = row.written;
            v.assign(columnCount, std::monostate {});
            v[0] = *price;
            // The profit as its 15 significant digits show it, so sums over rows stay exact.
            v[1] = row.cost ? RoundToSignificant15((*price - *row.cost) * static_cast<double>(row.shares)) : 0.0;
            // param is 1-based, so the 17 pass-through fields fill v[2] to v[18].
            int param = 3;
            for (int f : kPassThroughFields)
                v[static_cast<std::size_t>(param++ - 1)] = numberOrNull(fields.field(f));
            // v[19] to v[21] are the streak counters, v[22] the price compared next time
            // (unchanged for a price of 0), and v[23] the trend mark.
            v[19] = static_cast<std::int64_t>(st.falling);
            v[20] = static_cast<std::int64_t>(st.rising);
            v[21] = static_cast<std::int64_t>(st.unchanged);
            v[22] = row.nextPrevious;
            v[23] = st.trend;
            // Bid k's price and volume are fields 10 + 2k and 11 + 2k, and ask k's are 20 + 2k and
            // 21 + 2k. They fill v[24..28], v[29..33], v[34..38] and v[39..43].
            for (int k = 0; k < 5; ++k) {
                v[static_cast<std::size_t>(24 + k)] = numberOrNull(fields.field(QuoteField::Bid1 + 2 * k));
                v[static_cast<std::size_t>(29 + k)] = numberOrNull(fields.field(QuoteField::Bid1 + 2 * k + 1));
                v[static_cast<std::size_t>(34 + k)] = numberOrNull(fields.field(QuoteField::Ask1 + 2 * k));
                v[static_cast<std::size_t>(39 + k)] = numberOrNull(fields.field(QuoteField::Ask1 + 2 * k + 1));
            }
            v[44] = std::string(alert != AlertKind::None ? "●" : "");
            for (std::size_t p = 0; p < columnCount; ++p)
                bindStored(update, static_cast<int>(p) + 1, v[p]);
            // The row id is parameter 46, after the 45 values.
            update.bind(46, row.id);
            update.execute();
            ++result.rowsWritten;
            // Every written row gets an entry, alert or not. Its threshold is fall for a Fall
            // alert and rise otherwise.
            result.rowAlerts.push_back(
                { row.code, row.name, alert, alert == AlertKind::Fall ? row.fall : row.rise, *price });
            return std::nullopt;
        },
        [&](WatchRow& row) {
            // Runs only after the batch commits: the streak and the previous price move on
            // together.
            streaks.at(row.key) = row.next;
            row.previous = row.nextPrevious;
        });
    return result;
}

// Refreshes every t_ss_dp row, four per request. Its streaks are read from the table and written
// back to it, not kept in a StreakBook.
IndexRefreshResult RefreshIndices(Database& db, QuoteSource& quotes, const BatchDone& batchDone)
{
    struct IndexRow {
        std::int64_t id = 0;
        std::string code;
        double previous = 0;
        Streak streak;
        Streak next;
    };
    IndexRefreshResult result;
    std::vector<IndexRow> rows;
    {
        auto select = db.prepare("SELECT code, zs, lzs, lds, cps, id FROM t_ss_dp ORDER BY id");
        while (select.step()) {
            IndexRow r;
            r.id = select.integer(5);
            r.code = select.text(0);
            // zs is the value stored last tick, so the new value is compared against it; null
            // reads as 0.
            r.previous = select.optionalReal(1).value_or(0.0);
            r.streak.rising = static_cast<int>(select.integer(2));
            r.streak.falling = static_cast<int>(select.integer(3));
            r.streak.unchanged = static_cast<int>(select.integer(4));
            rows.push_back(std::move(r));
        }
    }
    if (rows.empty())
        return result;

    auto update = db.prepare("UPDATE t_ss_dp SET zs=?1, zde=?2, zdf=?3, cjl=?4, scj=?5, lzs=?6, lds=?7, cps=?8,"
                             " kpj=?9, zsp=?10, zg=?11, zd=?12 WHERE id=?13");
    BatchLog log { result.requests, result.fetchFailures, result.skipped };
    runBatches(
        db, quotes, rows, kIndexBatch, log,
        [&](const std::vector<std::size_t>&) {
            if (batchDone)
                batchDone();
        },
        [&](IndexRow& row, int position, const FieldSplitter& fields) -> std::optional<SkipReason> {
            // The index value has no default: an empty one is as bad as text.
            std::string_view valueText = fields.field(QuoteField::Price);
            auto value = ParseNumber(valueText);
            if (!value)
                return SkipReason::NonNumericPrice;
            if (*value < 0 || *value > kMaxPlausiblePrice)
                return SkipReason::ImplausiblePrice;
            // Unlike the watch list, an index value of 0 still advances the streak.
            row.next = row.streak;
            AdvanceStreak(row.next, row.previous, *value);
            // Parameter 5 gets the value read at the start of the tick, while parameter 1 gets the
            // new one.
            update.bind(1, *value)
                .bindNumberOrNull(2, fields.field(QuoteField::Change))
                .bindNumberOrNull(3, fields.field(QuoteField::ChangePercent))
                .bindNumberOrNull(4, fields.field(QuoteField::IndexVolume))
                .bind(5, row.previous)
                .bind(6, static_cast<std::int64_t>(row.next.rising))
                .bind(7, static_cast<std::int64_t>(row.next.falling))
                .bind(8, static_cast<std::int64_t>(row.next.unchanged))
                .bindNumberOrNull(9, fields.field(QuoteField::Open))
                .bindNumberOrNull(10, fields.field(QuoteField::PreviousClose))
                .bindNumberOrNull(11, fields.field(QuoteField::High))
                .bindNumberOrNull(12, fields.field(QuoteField::Low))
                .bind(13, row.id);
            update.execute();
            ++result.rowsWritten;
            // position is the row's place in its batch of four, and the value is kept as the text
            // that was received.
            result.strip.push_back(
                { position, row.code, std::string(valueText), row.next.rising, row.next.falling, row.next.unchanged });
            return std::nullopt;
        },
        [](IndexRow& row) { row.streak = row.next; });
    return result;
}

void ResetIndexStreaks(Database& db)
{
    // Zeroes all three streak counters of every index row in one transaction.
    Transaction tx(db);
    db.exec("UPDATE t_ss_dp SET lzs=0, lds=0, cps=0");
    tx.commit();
}

TickResult RunMonitoringTick(Database& db, QuoteSource& quotes, StreakBook& streaks, const ShakeCondition& mayShake,
    const WatchListBatchDone& watchListBatchDone, const BatchDone& indexBatchDone)
{
    TickResult tick;
    // One budget for the whole tick, however many batches and tries it takes.
    quotes.setDeadline(std::chrono::steady_clock::now() + kTickBudget);
    try {
        tick.watchList = RefreshWatchList(db, quotes, streaks, mayShake, watchListBatchDone);
        // Once the watch-list run was cancelled, the indices are not asked for.
        if (!quotes.cancelled())
            tick.indices = RefreshIndices(db, quotes, indexBatchDone);
    } catch (const DatabaseError& e) {
        // A database error leaves the refresh that threw at its empty default and keeps the
        // message; the deadline below is cleared either way.
        tick.databaseError = e.what();
    }
    quotes.setDeadline(std::nullopt);
    tick.cancelled = quotes.cancelled();
    return tick;
}

bool TickResult::everyRequestFailed() const
{
    // True only when at least one request was counted and the failures reached that count. With 3
    // watch-list and 2 index requests, 5 failures give true. A cancellation adds one "cancelled"
    // failure.
    const std::size_t requests = static_cast<std::size_t>(watchList.requests + indices.requests);
    return requests > 0 && watchList.fetchFailures.size() + indices.fetchFailures.size() >= requests;
}

std::string TickResult::summary() const
{
    // Counts for the whole tick. The skipped, failure and database parts are added only when they
    // are present.
    std::string s = "监控 " + std::to_string(watchList.monitored) + " 只，更新 " + std::to_string(watchList.rowsWritten)
        + " 只，指数 " + std::to_string(indices.rowsWritten) + " 个，预警 " + std::to_string(watchList.alerts) + " 只";
    const std::size_t skipped = watchList.skipped.size() + indices.skipped.size();
    if (skipped)
        s += "，跳过 " + std::to_string(skipped) + " 行";
    const std::size_t failures = watchList.fetchFailures.size() + indices.fetchFailures.size();
    if (failures)
        s += "，" + std::to_string(failures) + " 次请求无应答";
    if (databaseError)
        s += "，数据库错误: " + *databaseError;
    return s;
}

std::string TickResult::note() const
{
    // Names only the first failure and the first skipped line, watch list before indices; the note
    // is empty when there were neither.
    std::string note;
    const std::size_t failures = watchList.fetchFailures.size() + indices.fetchFailures.size();
    if (failures) {
        const std::string& why
            = !watchList.fetchFailures.empty() ? watchList.fetchFailures.front() : indices.fetchFailures.front();
        note = "网络无应答 (" + why + ")";
    }
    const std::size_t skipped = watchList.skipped.size() + indices.skipped.size();
    if (skipped) {
        const SkippedLine& first = !watchList.skipped.empty() ? watchList.skipped.front() : indices.skipped.front();
        if (!note.empty())
            note += "；";
        note += "跳过 " + std::to_string(skipped) + " 行 (" + (first.code.empty() ? "" : first.code + ": ")
            + SkipReasonText(first.reason) + ")";
    }
    return note;
}

// Asks glibc's allocator to return freed heap memory to the system; the 0 asks it to keep no spare
// space at the top of the heap.
void TrimWorkingSet() { ::malloc_trim(0); }

} // namespace tolvanik
