#include "quotes/Refresh.h"

#include "quotes/QuoteRecord.h"
#include "quotes/QuoteSource.h"
#include "quotes/TextEncoding.h"
#include "store/Database.h"
#include "store/Number.h"

#include <malloc.h>

namespace tolvanik {

namespace {

constexpr int kWatchListBatch = 58;
constexpr int kIndexBatch = 4;

struct LineMatch {
    int row = -1; // index into the batch, -1 when the line is skipped
    SkipReason reason = SkipReason::NoLine;
    std::string named;
};

// Lines are matched by the code they name; only a line that names none falls back to its
// position among the non-empty lines. One stock's quote never lands in another stock's row.
std::vector<LineMatch> matchLines(
    const std::vector<std::string_view>& lines, const std::vector<std::string>& keys, std::vector<bool>& matched)
{
    std::vector<LineMatch> out(lines.size());
    matched.assign(keys.size(), false);
    int position = 0;
    for (std::size_t s = 0; s < lines.size(); ++s) {
        LineMatch& m = out[s];
        std::string_view line = lines[s];
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            m.reason = SkipReason::EmptyLine;
            continue;
        }
        const int linePosition = position++;
        std::string_view named = NamedCode(line);
        int row = -1;
        if (!named.empty()) {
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
        } else if (linePosition < static_cast<int>(keys.size())) {
            row = linePosition;
        } else {
            m.reason = SkipReason::ExtraLine;
            continue;
        }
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

struct WatchRow {
    std::int64_t id = 0;
    std::string code;
    std::string key; // the code in lower case: the streaks' key
    std::optional<double> cost;
    std::int64_t shares = 0;
    double previous = 0;
    double rise = 0;
    double fall = 0;
    bool shake = false;
};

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

struct BatchLog {
    int& requests;
    std::vector<std::string>& fetchFailures;
    std::vector<SkippedLine>& skipped;
};

// Runs the rows in batches: one request per batch, each line matched to its row, the batch's
// writes in one transaction. writeLine(row, position in batch, fields) writes one row or returns
// why it skipped the line.
template <typename Row, typename WriteLine>
void runBatches(Database& db, QuoteSource& quotes, std::vector<Row>& rows, std::size_t batchSize, BatchLog log,
    const BatchDone& batchDone, WriteLine&& writeLine)
{
    std::vector<std::string> codes;
    std::vector<std::string> keys;
    std::vector<bool> matched;
    FieldSplitter fields;
    for (std::size_t first = 0; first < rows.size(); first += batchSize) {
        const std::size_t count = std::min(batchSize, rows.size() - first);
        codes.clear();
        keys.clear();
        for (std::size_t i = 0; i < count; ++i) {
            codes.push_back(rows[first + i].code);
            keys.push_back(AsciiLower(rows[first + i].code));
        }
        ++log.requests;
        QuoteAnswer answer = quotes.fetchQuotes(joinCodes(codes));
        if (answer.text.empty()) {
            log.fetchFailures.push_back(answer.failure.empty() ? "no answer" : answer.failure);
            if (batchDone)
                batchDone();
            continue;
        }
        const auto lines = SplitQuoteLines(answer.text);
        const auto matches = matchLines(lines, keys, matched);

        Transaction tx(db);
        for (std::size_t s = 0; s < lines.size(); ++s) {
            const LineMatch& m = matches[s];
            const int lineNumber = static_cast<int>(s) + 1;
            if (m.row < 0) {
                log.skipped.push_back({ m.named, lineNumber, m.reason });
                continue;
            }
            Row& row = rows[first + static_cast<std::size_t>(m.row)];
            fields.reset(lines[s], '~', QuoteField::LastRead);
            std::optional<SkipReason> skip = SkipReason::NotARecord;
            if (fields.count() >= QuoteField::Price)
                skip = writeLine(row, m.row, fields);
            if (skip)
                log.skipped.push_back({ row.code, lineNumber, *skip });
        }
        tx.commit();
        for (std::size_t k = 0; k < count; ++k) {
            if (!matched[k])
                log.skipped.push_back({ codes[k], 0, SkipReason::NoLine });
        }
        if (batchDone)
            batchDone();
    }
}

} // namespace

const Streak* StreakBook::find(const std::string& code) const
{
    auto it = m_byCode.find(code);
    return it == m_byCode.end() ? nullptr : &it->second;
}

const char* SkipReasonText(SkipReason reason)
{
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
    }
    return "";
}

WatchListRefreshResult RefreshWatchList(
    Database& db, QuoteSource& quotes, StreakBook& streaks, const ShakeCondition& mayShake, const BatchDone& batchDone)
{
    WatchListRefreshResult result;
    std::vector<WatchRow> rows;
    {
        auto select
            = db.prepare("SELECT code, cbj, cygf, scj, jg, dp, check1, id FROM t_ss WHERE \"check\" = 1 ORDER BY id");
        while (select.step()) {
            WatchRow r;
            r.code = select.text(0);
            r.cost = select.optionalReal(1);
            r.shares = select.integer(2);
            r.previous = select.optionalReal(3).value_or(0.0);
            r.rise = RoundToCents(select.optionalReal(4).value_or(0.0));
            r.fall = RoundToCents(select.optionalReal(5).value_or(0.0));
            r.shake = select.integer(6) != 0;
            r.id = select.integer(7);
            r.key = AsciiLower(r.code);
            rows.push_back(std::move(r));
        }
    }
    result.monitored = static_cast<int>(rows.size());
    if (rows.empty())
        return result;

    auto update = db.prepare(kWatchUpdate);
    BatchLog log { result.requests, result.fetchFailures, result.skipped };
    runBatches(db, quotes, rows, kWatchListBatch, log, batchDone,
        [&](WatchRow& row, int, const FieldSplitter& fields) -> std::optional<SkipReason> {
            std::string_view priceText = fields.field(QuoteField::Price);
            if (priceText.empty())
                priceText = "0";
            auto price = ParseNumber(priceText);
            if (!price)
                return SkipReason::NonNumericPrice;

            Streak& st = streaks.at(row.key);
            if (*price > row.previous) {
                ++st.rising;
                st.falling = 0;
                st.unchanged = 0;
                st.trend = "↑";
            } else if (*price == row.previous) {
                ++st.unchanged;
                st.trend = "--";
            } else {
                ++st.falling;
                st.rising = 0;
                st.unchanged = 0;
                st.trend = "↓";
            }

            const std::string profit
                = row.cost ? FormatGeneral15((*price - *row.cost) * static_cast<double>(row.shares)) : "0";

            AlertKind alert = AlertKind::None;
            if (*price >= row.rise && row.rise > 0)
                alert = AlertKind::Rise;
            else if (*price <= row.fall && row.fall > 0)
                alert = AlertKind::Fall;
            if (alert != AlertKind::None) {
                ++result.alerts;
                if (row.shake && mayShake && mayShake(row.code))
                    result.shakes.push_back(row.code);
            }

            update.bind(1, *price).bindNumberOrNull(2, profit);
            int param = 3;
            for (int f : kPassThroughFields)
                update.bindNumberOrNull(param++, fields.field(f));
            update.bind(20, static_cast<std::int64_t>(st.falling))
                .bind(21, static_cast<std::int64_t>(st.rising))
                .bind(22, static_cast<std::int64_t>(st.unchanged))
                .bind(23, *price)
                .bind(24, st.trend);
            for (int k = 0; k < 5; ++k) {
                update.bindNumberOrNull(25 + k, fields.field(QuoteField::Bid1 + 2 * k));
                update.bindNumberOrNull(30 + k, fields.field(QuoteField::Bid1 + 2 * k + 1));
                update.bindNumberOrNull(35 + k, fields.field(QuoteField::Ask1 + 2 * k));
                update.bindNumberOrNull(40 + k, fields.field(QuoteField::Ask1 + 2 * k + 1));
            }
            update.bind(45, alert != AlertKind::None ? "●" : "").bind(46, row.id);
            update.execute();
            row.previous = *price;
            ++result.rowsWritten;
            return std::nullopt;
        });
    return result;
}

IndexRefreshResult RefreshIndices(Database& db, QuoteSource& quotes, const BatchDone& batchDone)
{
    struct IndexRow {
        std::int64_t id = 0;
        std::string code;
        double previous = 0;
        int rising = 0;
        int falling = 0;
        int unchanged = 0;
    };
    IndexRefreshResult result;
    std::vector<IndexRow> rows;
    {
        auto select = db.prepare("SELECT code, zs, lzs, lds, cps, id FROM t_ss_dp ORDER BY id");
        while (select.step()) {
            IndexRow r;
            r.id = select.integer(5);
            r.code = select.text(0);
            r.previous = select.optionalReal(1).value_or(0.0);
            r.rising = static_cast<int>(select.integer(2));
            r.falling = static_cast<int>(select.integer(3));
            r.unchanged = static_cast<int>(select.integer(4));
            rows.push_back(std::move(r));
        }
    }
    if (rows.empty())
        return result;

    auto update = db.prepare("UPDATE t_ss_dp SET zs=?1, zde=?2, zdf=?3, cjl=?4, scj=?5, lzs=?6, lds=?7, cps=?8,"
                             " kpj=?9, zsp=?10, zg=?11, zd=?12 WHERE id=?13");
    BatchLog log { result.requests, result.fetchFailures, result.skipped };
    runBatches(db, quotes, rows, kIndexBatch, log, batchDone,
        [&](IndexRow& row, int position, const FieldSplitter& fields) -> std::optional<SkipReason> {
            // The index value has no default: an empty one is as bad as text.
            std::string_view valueText = fields.field(QuoteField::Price);
            auto value = ParseNumber(valueText);
            if (!value)
                return SkipReason::NonNumericPrice;
            if (*value > row.previous) {
                ++row.rising;
                row.falling = 0;
                row.unchanged = 0;
            } else if (*value == row.previous) {
                ++row.unchanged;
            } else {
                ++row.falling;
                row.rising = 0;
                row.unchanged = 0;
            }
            update.bind(1, *value)
                .bindNumberOrNull(2, fields.field(QuoteField::Change))
                .bindNumberOrNull(3, fields.field(QuoteField::ChangePercent))
                .bindNumberOrNull(4, fields.field(QuoteField::IndexVolume))
                .bind(5, row.previous)
                .bind(6, static_cast<std::int64_t>(row.rising))
                .bind(7, static_cast<std::int64_t>(row.falling))
                .bind(8, static_cast<std::int64_t>(row.unchanged))
                .bindNumberOrNull(9, fields.field(QuoteField::Open))
                .bindNumberOrNull(10, fields.field(QuoteField::PreviousClose))
                .bindNumberOrNull(11, fields.field(QuoteField::High))
                .bindNumberOrNull(12, fields.field(QuoteField::Low))
                .bind(13, row.id);
            update.execute();
            ++result.rowsWritten;
            result.strip.push_back(
                { position, row.code, std::string(valueText), row.rising, row.falling, row.unchanged });
            return std::nullopt;
        });
    return result;
}

void ResetIndexStreaks(Database& db) { db.exec("UPDATE t_ss_dp SET lzs=0, lds=0, cps=0"); }

TickResult RunMonitoringTick(Database& db, QuoteSource& quotes, StreakBook& streaks, const ShakeCondition& mayShake,
    const BatchDone& watchListBatchDone, const BatchDone& indexBatchDone)
{
    TickResult tick;
    try {
        tick.watchList = RefreshWatchList(db, quotes, streaks, mayShake, watchListBatchDone);
        tick.indices = RefreshIndices(db, quotes, indexBatchDone);
    } catch (const DatabaseError& e) {
        tick.databaseError = e.what();
    }
    return tick;
}

std::string TickResult::summary() const
{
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

void TrimWorkingSet() { ::malloc_trim(0); }

} // namespace tolvanik
