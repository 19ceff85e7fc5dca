/*
 * Refreshes every checked watch-list row from a quote service as a deliberately plain baseline. It
 * reads the rows, asks for quotes in batches of 58 codes, and splits the reply into lines. Each
 * line is matched to a row by its position, its fields are pulled out by index, and one UPDATE is
 * written for that row. Streak counts sit in a function-static vector indexed by position within a
 * batch, so they carry over between calls and are shared by stocks that hold the same position in
 * different batches.
 */
#include "LiteralRefresh.h"

#include "quotes/FieldExtraction.h"
#include "quotes/HttpClient.h"
#include "quotes/QuoteRecord.h"
#include "quotes/TextEncoding.h"
#include "store/Database.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tolvanik::bench {

namespace {

// Counts of consecutive rising, falling and unchanged prices, plus the trend mark that is written
// to qs.
struct PositionState {
    int rising = 0;
    int falling = 0;
    int unchanged = 0;
    std::string trend;
};

// An empty field becomes SQL NULL and anything else is wrapped in single quotes, so "12.3" becomes
// '12.3'.
std::string quoted(const std::string& v)
{
    // Only so that STRICT columns accept the statement; the literal form quotes everything.
    return v.empty() ? std::string("NULL") : "'" + v + "'";
}

} // namespace

int LiteralRefreshWatchList(Database& db, HttpClient& client, const std::string& quoteUrl)
{
    // Static, so streaks survive from one call to the next. It is indexed by batch position s,
    // which is below 58, so 61 entries are enough.
    static std::vector<PositionState> states(61);
    struct Row {
        std::string code, cost, previous;
        long long shares = 0;
        double rise = 0, fall = 0;
    };
    std::vector<Row> rows;
    // The columns map to the Row fields as follows: cbj to cost, cygf (index 2) to shares, scj
    // (index 3) to previous, jg to rise and dp to fall.
    auto select = db.prepare("SELECT code, cbj, cygf, scj, jg, dp FROM t_ss WHERE \"check\" = 1");
    while (select.step())
        rows.push_back({ select.text(0), select.text(1), select.isNull(3) ? "0" : select.text(3), select.integer(2),
            select.real(4), select.real(5) });
    int written = 0;
    // For example, 1,000 rows give 17 full batches of 58 (986 rows) and a last batch of 14.
    for (std::size_t first = 0; first < rows.size(); first += 58) {
        std::string list;
        const std::size_t count = std::min<std::size_t>(58, rows.size() - first);
        for (std::size_t i = 0; i < count; ++i)
            list += (i ? "," : "") + rows[first + i].code;
        // Read as 8-bit text in the system's code page: no decoding, bytes lower-cased.
        std::string text;
        // There are at most three requests, and they stop at the first non-empty body. If every
        // try fails, the text stays empty, no lines are split out, and no row in this batch is
        // written.
        for (int tries = 0; tries < 3 && text.empty(); ++tries) {
            HttpResult r = client.get(quoteUrl + "/q=" + list);
            if (r.ok)
                text = r.body;
        }
        AsciiLowerInPlace(text);
        const auto lines = SplitQuoteLines(text);
        // Lines pair with rows by position. Extra lines are ignored, and a short reply leaves the
        // trailing rows of the batch unwritten.
        for (std::size_t s = 0; s < lines.size() && s < count; ++s) {
            const std::string line(lines[s]);
            const Row& row = rows[first + s];
            // This is called over forty times per row, once for each field the UPDATE needs.
            auto f = [&](int n) { return ExtractField(line, "~", n); };
            std::string priceText = f(4);
            // A missing price becomes "0" so that both strtod and the quoted zxj/scj values get a
            // number.
            if (priceText.empty())
                priceText = "0";
            const double price = std::strtod(priceText.c_str(), nullptr);
            // Previous comes from scj, which this UPDATE overwrites with the new price, so the
            // next call compares against this call's price. A NULL scj reads as "0".
            const double previous = std::strtod(row.previous.c_str(), nullptr);
            PositionState& st = states[s];
            // A rise resets the other two counts. An unchanged price only adds to its own count
            // and leaves the rising and falling streaks as they are.
            if (price > previous) {
                ++st.rising, st.falling = 0, st.unchanged = 0, st.trend = "↑";
            } else if (price == previous) {
                ++st.unchanged, st.trend = "--";
            } else {
                ++st.falling, st.rising = 0, st.unchanged = 0, st.trend = "↓";
            }
            // Profit stays "0" without a cost. Otherwise it is (price − cost) × shares, so price
            // 21, cost 10 and 100 shares give 1100.
            char profit[64] = "0";
            if (!row.cost.empty())
                std::snprintf(
                    profit, sizeof profit, "%.15g", (price - std::strtod(row.cost.c_str(), nullptr)) * row.shares);
            // A threshold counts only when it is positive. With rise 20 and fall 5, a price of 21
            // or 4 raises the alert, and 12 does not.
            const bool alert = (price >= row.rise && row.rise > 0) || (price <= row.fall && row.fall > 0);
            std::string sql = "UPDATE t_ss SET zxj ='" + priceText + "',lr='" + profit + "',zdf=" + quoted(f(33))
                + ",zde=" + quoted(f(32)) + ",cje=" + quoted(f(38)) + ",cjl=" + quoted(f(37)) + ",kpj=" + quoted(f(6))
                + ",zspj=" + quoted(f(5)) + ",zgj=" + quoted(f(34)) + ",zdj=" + quoted(f(35)) + ",ztj=" + quoted(f(48))
                + ",dtj=" + quoted(f(49)) + ",hs=" + quoted(f(39)) + ",syl=" + quoted(f(47)) + ",zf=" + quoted(f(40))
                + ",zsz=" + quoted(f(46)) + ",ltsz=" + quoted(f(45)) + ",wp=" + quoted(f(8)) + ",np=" + quoted(f(9))
                + ",lds='" + std::to_string(st.falling) + "',lzs='" + std::to_string(st.rising) + "',cps='"
                + std::to_string(st.unchanged) + "',scj='" + priceText + "',qs='" + st.trend + "'";
            // These are five book levels. Level k+1 takes its bid and volume from fields 10+2k and
            // 11+2k and its ask from 20+2k and 21+2k, so level 5 uses 18, 19, 28 and 29.
            for (int k = 0; k < 5; ++k) {
                sql += ",buy" + std::to_string(k + 1) + "=" + quoted(f(10 + 2 * k));
                sql += ",buy_num" + std::to_string(k + 1) + "=" + quoted(f(11 + 2 * k));
                sql += ",sell" + std::to_string(k + 1) + "=" + quoted(f(20 + 2 * k));
                sql += ",sell_num" + std::to_string(k + 1) + "=" + quoted(f(21 + 2 * k));
            }
            // tb is set to the mark when the alert holds and to an empty string otherwise.
            sql += std::string(",tb='") + (alert ? "●" : "") + "' where code='" + row.code + "'";
            db.exec(sql);
            ++written;
        }
    }
    return written;
}

} // namespace tolvanik::bench
