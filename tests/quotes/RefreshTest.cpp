/*
 * Drives the refresh of the watch-list table t_ss and the index table t_ss_dp against a fake quote
 * source, then checks what lands in the database. Each test gets a fresh database file in a
 * temporary directory. addRow inserts watch-list rows and cell reads single values back as text.
 * refresh passes the fixture's one StreakBook on every call, so streak counts carry over between
 * calls within a test. RunMonitoringTick refreshes the watch list and then the indices; a database
 * error or cancellation in the first part stops the second.
 */
#include "quotes/Refresh.h"

#include "store/Database.h"
#include "support/FakeQuoteSource.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>

using namespace tolvanik;
using namespace tolvanik::test;

namespace {

class RefreshTest : public ::testing::Test {
protected:
    // m_dir is built before this runs because it is declared first, so m_dir.file has a directory
    // to point into.
    RefreshTest()
        : m_db(Database::create(m_dir.file("Data.db")))
    {
    }

    // Cost, shares, rise price, fall price and the shake flag go into cbj, cygf, jg, dp and
    // check1. A nullopt cost stores NULL, which is the no-cost case in the profit test. The rows
    // inserted here are requested unless a test clears "check", as the first test does.
    void addRow(const std::string& code, std::optional<std::string> cost = "10", int shares = 100, double rise = 0,
        double fall = 0, bool check1 = true, const std::string& name = "股票")
    {
        auto st = m_db.prepare("INSERT INTO t_ss(code, name, cbj, cygf, jg, dp, check1) VALUES(?,?,?,?,?,?,?)");
        st.bind(1, code).bind(2, name);
        if (cost)
            st.bind(3, *cost);
        else
            st.bindNull(3);
        st.bind(4, shares).bind(5, rise).bind(6, fall).bind(7, check1 ? 1 : 0).execute();
    }

    // One column of one watch-list row, as text (numbers in their shortest form, NULL as "NULL").
    std::string cell(const std::string& code, const std::string& column, const char* table = "t_ss")
    {
        // The column and table names are pasted into the SQL text, so they must be plain
        // identifiers like the literals the tests pass.
        auto st = m_db.prepare("SELECT " + column + " FROM " + table + " WHERE code = ?");
        st.bind(1, code);
        if (!st.step())
            return "<no row>";
        if (st.isNull(0))
            return "NULL";
        std::string t = st.text(0);
        char* end = nullptr;
        // strtod decides whether the cell is a number. It counts only if it consumed the whole
        // non-empty text, so a mark such as "↑" is returned unchanged.
        double v = std::strtod(t.c_str(), &end);
        if (end && !*end && !t.empty()) {
            char buf[64];
            // "%.15g" prints the shortest form, so a stored 9.40 reads back as "9.4" and 35.0 as
            // "35". The expected values in these tests are written that way.
            std::snprintf(buf, sizeof buf, "%.15g", v);
            return buf;
        }
        return t;
    }

    // The default shake condition is an empty one. The shake test passes a lambda instead, and
    // only that lambda records which codes it was asked about.
    WatchListRefreshResult refresh(QuoteSource& q, const ShakeCondition& shake = {})
    {
        return RefreshWatchList(m_db, q, m_streaks, shake);
    }

    // Must stay declared before m_db, whose initializer reads it.
    TempDir m_dir;
    Database m_db;
    // Holds the watch-list streak state between refreshes. Indices keep theirs in t_ss_dp instead.
    StreakBook m_streaks;
};

TEST_F(RefreshTest, NoMonitoredRowsMakesNoRequest)
{
    addRow("sh600000");
    // Clearing "check" takes the row out of monitoring, so there is no batch to request and zxj
    // stays NULL.
    m_db.exec("UPDATE t_ss SET \"check\" = 0");
    FakeQuoteSource q(PricesFrom({}));
    auto r = refresh(q);
    EXPECT_EQ(r.requests, 0);
    EXPECT_TRUE(q.requests().empty());
    EXPECT_EQ(cell("sh600000", "zxj"), "NULL");
}

TEST_F(RefreshTest, BatchesOf58Codes)
{
    // With 58 rows the codes fit in one request. With 59 the 59th code, sz000059, goes alone into
    // a second request.
    for (int rows : { 58, 59 }) {
        m_db.exec("DELETE FROM t_ss");
        for (int i = 0; i < rows; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "sz%06d", i + 1);
            addRow(code);
        }
        // Codes missing from this map are still answered, since rowsWritten equals the row count.
        // Only sz000001 and sz000059 get a known price to check.
        std::map<std::string, std::string> prices { { "sz000059", "12.34" }, { "sz000001", "9.99" } };
        FakeQuoteSource q(PricesFrom(prices));
        auto r = refresh(q);
        ASSERT_EQ(q.requests().size(), rows == 58 ? 1u : 2u);
        EXPECT_EQ(q.requests()[0].size(), 58u);
        if (rows == 59) {
            EXPECT_EQ(q.requests()[1], std::vector<std::string> { "sz000059" });
            EXPECT_EQ(cell("sz000059", "zxj"), "12.34");
        }
        EXPECT_EQ(r.rowsWritten, rows);
        EXPECT_EQ(cell("sz000001", "zxj"), "9.99");
    }
}

TEST_F(RefreshTest, StreaksTrendAndStoredPreviousPrice)
{
    addRow("sh600000");
    std::map<std::string, std::string> prices;
    FakeQuoteSource q(PricesFrom(prices));
    struct Step {
        const char* price;
        const char* trend;
        const char* rising;
        const char* falling;
        const char* unchanged;
    };
    // A never-refreshed row has previous price 0, so its first tick is a rise.
    const Step steps[] = {
        { "10.00", "↑", "1", "0", "0" },
        { "10.50", "↑", "2", "0", "0" },
        { "10.50", "--", "2", "0", "1" },
        { "10.50", "--", "2", "0", "2" },
        { "10.40", "↓", "0", "1", "0" },
        { "10.30", "↓", "0", "2", "0" },
        { "10.30", "--", "0", "2", "1" },
        { "10.60", "↑", "1", "0", "0" },
    };
    for (const auto& s : steps) {
        prices["sh600000"] = s.price;
        refresh(q);
        EXPECT_EQ(cell("sh600000", "qs"), s.trend) << s.price;
        EXPECT_EQ(cell("sh600000", "lzs"), s.rising) << s.price;
        EXPECT_EQ(cell("sh600000", "lds"), s.falling) << s.price;
        EXPECT_EQ(cell("sh600000", "cps"), s.unchanged) << s.price;
        // After every non-zero tick, scj holds the same value as the newly written zxj.
        EXPECT_EQ(cell("sh600000", "scj"), cell("sh600000", "zxj"));
    }
}

// Streaks are kept per code, not per place in the batch. After sh600000 is unmonitored, sz000001
// moves to position 0 of the batch, yet its own count goes on to 3.
TEST_F(RefreshTest, StreaksFollowTheStockWhenTheMonitoredSetChanges)
{
    addRow("sh600000");
    addRow("sz000001");
    std::map<std::string, std::string> prices { { "sh600000", "5" }, { "sz000001", "20" } };
    FakeQuoteSource q(PricesFrom(prices));
    refresh(q);
    prices["sz000001"] = "21";
    refresh(q); // sz000001: two rises
    m_db.exec("UPDATE t_ss SET \"check\" = 0 WHERE code = 'sh600000'");
    prices["sz000001"] = "22";
    refresh(q); // now at position 0 of the batch, but its own streak goes on
    EXPECT_EQ(cell("sz000001", "lzs"), "3");
    // sh600000 was not refreshed on the third tick, so its count stays at the 1 from its first
    // rise.
    EXPECT_EQ(cell("sh600000", "lzs"), "1");
}

TEST_F(RefreshTest, AlertMarksAfterRoundingTheAlertPrices)
{
    // A rise alert needs a price at or above jg and a fall alert a price at or below dp, both
    // after rounding the alert prices to two decimals. A value of 0 or below switches that side
    // off. A price that meets both sides still counts as one alert.
    struct Case {
        const char* price;
        double rise;
        double fall;
        const char* mark;
    };
    const Case cases[] = {
        { "10.00", 10.00, 0, "●" }, // exactly reached
        { "9.99", 10.00, 0, "" }, //
        { "10.00", 10.004, 0, "●" }, // 10.004 behaves as 10.00
        { "10.00", 0, 0, "" }, // 0 = off
        { "10.00", -1, 0, "" }, // negative: never
        { "9.50", 0, 9.50, "●" }, // falls to the fall price
        { "9.51", 0, 9.50, "" }, //
        { "9.50", 0, -1, "" }, //
        { "10.00", 9.00, 11.00, "●" }, // meets both: one (rise) alert
        { "10.12", 10.125, 0, "" }, // a tie rounds away from zero, to 10.13, as "0.00" shows it
        { "10.13", 10.125, 0, "●" }, //
        { "10.63", 0, 10.625, "●" }, //
    };
    for (const auto& c : cases) {
        // Each case starts from an empty table so one case's row and mark cannot carry into the
        // next.
        m_db.exec("DELETE FROM t_ss");
        addRow("sh600000", "10", 100, c.rise, c.fall);
        std::map<std::string, std::string> prices { { "sh600000", c.price } };
        FakeQuoteSource q(PricesFrom(prices));
        auto r = refresh(q);
        EXPECT_EQ(cell("sh600000", "tb"), c.mark) << c.price << " rise " << c.rise << " fall " << c.fall;
        // Every mark stands for exactly one counted alert, and an empty mark for none.
        EXPECT_EQ(r.alerts, *c.mark ? 1 : 0);
    }
}

TEST_F(RefreshTest, ProfitFromCostAndShares)
{
    // With cost 9.85, 100 shares and price 10.20, the profit is (10.20 − 9.85) × 100 = 35.
    addRow("sh600000", "9.85", 100);
    addRow("sz000001", std::nullopt, 100); // no cost: profit "0"
    addRow("sz000002", "0", 300); // cost 0: price × shares
    std::map<std::string, std::string> prices { { "sh600000", "10.20" }, { "sz000001", "10.20" },
        { "sz000002", "7.5" } };
    FakeQuoteSource q(PricesFrom(prices));
    refresh(q);
    EXPECT_EQ(cell("sh600000", "lr"), "35");
    EXPECT_EQ(cell("sz000001", "lr"), "0");
    EXPECT_EQ(cell("sz000002", "lr"), "2250");
}

TEST_F(RefreshTest, FieldsLandInTheirColumnsAndEmptyFieldsAreNull)
{
    addRow("sh600000");
    FakeQuoteSource q([](const std::vector<std::string>&) {
        // The answer names sh600000, leaves the price field empty and sets each listed field
        // number. The expected table below follows those fields in order, from field 5 into zspj
        // through field 49 into dtj.
        return QuoteLine("sh600000", "",
                   { { 5, "9.26" }, { 6, "9.28" }, { 8, "432658" }, { 9, "339213" }, { 10, "9.39" }, { 11, "1145" },
                       { 20, "9.40" }, { 29, "10580" }, { 32, "0.14" }, { 33, "1.51" }, { 34, "9.43" }, { 35, "9.24" },
                       { 37, "771871" }, { 38, "72231" }, { 39, "0.23" }, { 40, "" }, { 45, "3130.75" },
                       { 46, "3130.76" }, { 47, "0.42" }, { 48, "10.19" }, { 49, "8.33" } })
            + "\n";
    });
    refresh(q);
    const std::pair<const char*, const char*> expected[] = {
        { "zxj", "0" },
        { "zspj", "9.26" },
        { "kpj", "9.28" },
        { "wp", "432658" },
        { "np", "339213" },
        { "buy1", "9.39" },
        { "buy_num1", "1145" },
        { "sell1", "9.4" },
        { "sell_num5", "10580" },
        { "zde", "0.14" },
        { "zdf", "1.51" },
        { "zgj", "9.43" },
        { "zdj", "9.24" },
        { "cjl", "771871" },
        { "cje", "72231" },
        { "hs", "0.23" },
        { "zf", "NULL" },
        { "ltsz", "3130.75" },
        { "zsz", "3130.76" },
        { "syl", "0.42" },
        { "ztj", "10.19" },
        { "dtj", "8.33" },
    };
    for (const auto& [column, value] : expected)
        EXPECT_EQ(cell("sh600000", column), value) << column;
}

TEST_F(RefreshTest, LinesAreMatchedByTheCodeTheyName)
{
    addRow("sh600000");
    addRow("sz000001");
    addRow("sz000002");
    addRow("sz000004");
    // Reordered, an unknown-code answer, an empty line, and no line at all for sz000004.
    FakeQuoteSource q([](const std::vector<std::string>&) {
        // The answer order differs from the row order and includes a code that was never asked
        // for, an empty line, and no line for sz000004.
        return QuoteLine("sz000002", "2.00") + "\n" + "v_pv_none_match=\"1\";\n\n" + QuoteLine("sh600000", "6.00")
            + "\n" + QuoteLine("sz000001", "1.00") + "\n";
    });
    // Presetting sz000004's value shows that a row with no answer line keeps what it had.
    m_db.exec("UPDATE t_ss SET zxj = 77 WHERE code = 'sz000004'");
    auto r = refresh(q);
    EXPECT_EQ(cell("sh600000", "zxj"), "6");
    EXPECT_EQ(cell("sz000001", "zxj"), "1");
    EXPECT_EQ(cell("sz000002", "zxj"), "2");
    EXPECT_EQ(cell("sz000004", "zxj"), "77"); // left as it was
    EXPECT_EQ(r.rowsWritten, 3);
    std::vector<std::pair<std::string, SkipReason>> skipped;
    for (const auto& s : r.skipped)
        skipped.emplace_back(s.code, s.reason);
    // Skips come in answer order first, followed by NoLine for each row left without a line.
    EXPECT_EQ(skipped,
        (std::vector<std::pair<std::string, SkipReason>> { { "pv_none_match", SkipReason::CodeNotInBatch },
            { "", SkipReason::EmptyLine }, { "sz000004", SkipReason::NoLine } }));
}

TEST_F(RefreshTest, UnnamedLinesFallBackToTheirPosition)
{
    addRow("sh600000");
    addRow("sz000001");
    // Neither a name in front nor the digits in field 3: only their position is left.
    FakeQuoteSource q([](const std::vector<std::string>&) {
        // The three unnamed lines fill positions 0 and 1 of a two-row batch. The third has no row
        // left and is reported as ExtraLine.
        return QuoteLine("x", "3.00", { { 3, "" } }, false) + "\n" + QuoteLine("x", "4.00", { { 3, "" } }, false) + "\n"
            + QuoteLine("x", "5.00", { { 3, "" } }, false) + "\n";
    });
    auto r = refresh(q);
    EXPECT_EQ(cell("sh600000", "zxj"), "3");
    EXPECT_EQ(cell("sz000001", "zxj"), "4");
    ASSERT_EQ(r.skipped.size(), 1u);
    EXPECT_EQ(r.skipped[0].reason, SkipReason::ExtraLine);
}

TEST_F(RefreshTest, NonNumericPriceSkipsOnlyThatLine)
{
    addRow("sh600000");
    addRow("sz000001");
    FakeQuoteSource q([](const std::vector<std::string>&) {
        return QuoteLine("sh600000", "abc") + "\n" + QuoteLine("sz000001", "4.00") + "\n";
    });
    // RunMonitoringTick reports through a TickResult. A bad price on one line does not make the
    // tick fail.
    TickResult tick = RunMonitoringTick(m_db, q, m_streaks);
    EXPECT_TRUE(tick.ok());
    EXPECT_EQ(cell("sh600000", "zxj"), "NULL");
    EXPECT_EQ(cell("sz000001", "zxj"), "4");
    ASSERT_EQ(tick.watchList.skipped.size(), 1u);
    EXPECT_EQ(tick.watchList.skipped[0].reason, SkipReason::NonNumericPrice);
    EXPECT_EQ(tick.watchList.skipped[0].code, "sh600000");
    // The note shown to the caller names the skipped code.
    EXPECT_NE(tick.note().find("sh600000"), std::string::npos);
}

TEST_F(RefreshTest, NoAnswerWritesNothingAndIsReported)
{
    addRow("sh600000");
    // An empty answer counts as a fetch failure both for the watch-list request and for the index
    // request. Neither is a database error, so the tick still reports ok.
    FakeQuoteSource q([](const std::vector<std::string>&) { return std::string(); });
    TickResult tick = RunMonitoringTick(m_db, q, m_streaks);
    EXPECT_TRUE(tick.ok());
    EXPECT_EQ(tick.watchList.rowsWritten, 0);
    EXPECT_EQ(tick.watchList.fetchFailures.size(), 1u);
    EXPECT_EQ(tick.indices.fetchFailures.size(), 1u);
    EXPECT_FALSE(tick.note().empty());
}

TEST_F(RefreshTest, NameWithAQuoteIsJustText)
{
    // The name contains an apostrophe and non-ASCII text, and it must come back exactly as stored.
    addRow("sh600000", "10", 100, 0, 0, true, "O'Neil 股份");
    std::map<std::string, std::string> prices { { "sh600000", "10.20" } };
    FakeQuoteSource q(PricesFrom(prices));
    auto r = refresh(q);
    EXPECT_EQ(r.rowsWritten, 1);
    EXPECT_EQ(cell("sh600000", "name"), "O'Neil 股份");
}

TEST_F(RefreshTest, ShakeNeedsTheRowFlagAndTheCallersCondition)
{
    // The default price PricesFrom gives meets a rise price of 5 but not 50. So the first two rows
    // alert and the third does not.
    addRow("sh600000", "10", 100, 5, 0, true);
    addRow("sz000001", "10", 100, 5, 0, false); // alerts, but its own shake flag is off
    addRow("sz000002", "10", 100, 50, 0, true); // no alert
    FakeQuoteSource q(PricesFrom({}));
    std::vector<std::string> asked;
    // The caller's condition is consulted only for rows that both alert and have their shake flag
    // set. That leaves sh600000 as the one code asked about.
    auto r = refresh(q, [&](const std::string& code) {
        asked.push_back(code);
        return true;
    });
    EXPECT_EQ(r.shakes, std::vector<std::string> { "sh600000" });
    EXPECT_EQ(asked, std::vector<std::string> { "sh600000" });
    auto none = refresh(q, [](const std::string&) { return false; });
    EXPECT_TRUE(none.shakes.empty());
    // A false condition removes the shakes but keeps both alerts.
    EXPECT_EQ(none.alerts, 2);
}

TEST_F(RefreshTest, DatabaseErrorEndsTheTickAndRollsBackTheBatch)
{
    addRow("sh600000");
    addRow("sz000001");
    // The trigger aborts only the update of sz000001, so any write to sh600000 in the same batch
    // must be rolled back with it.
    m_db.exec("CREATE TRIGGER refuse BEFORE UPDATE ON t_ss WHEN NEW.code = 'sz000001'"
              " BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    FakeQuoteSource q(PricesFrom({}));
    TickResult tick = RunMonitoringTick(m_db, q, m_streaks);
    ASSERT_FALSE(tick.ok());
    EXPECT_NE(tick.databaseError->find("refused by test"), std::string::npos);
    EXPECT_EQ(cell("sh600000", "zxj"), "NULL"); // the batch is one transaction
    // The one request is the watch-list batch. The error ended the tick before any index request
    // was made.
    EXPECT_EQ(q.requests().size(), 1u); // the index refresh did not run
}

// ---- indices ------------------------------------------------------------------------------

TEST_F(RefreshTest, IndexStreaksLiveInTheTableAndScjKeepsThePreviousValue)
{
    // t_ss_dp already holds four index rows after Database::create, as the strip size of 4 shows.
    // RefreshIndices takes no StreakBook; the counts are read back from the table. The first call
    // is a rise for every index. On the second, sh000001 is unchanged and sz399001 falls.
    std::map<std::string, std::string> prices { { "sh000001", "3000.5" }, { "sz399001", "10000" },
        { "sz399005", "7000" }, { "sz399006", "2000" } };
    FakeQuoteSource q(PricesFrom(prices));
    RefreshIndices(m_db, q);
    prices["sh000001"] = "3000.5";
    prices["sz399001"] = "9999";
    auto r = RefreshIndices(m_db, q);
    ASSERT_EQ(r.strip.size(), 4u);
    EXPECT_EQ(r.strip[0].valueText, "3000.5");
    EXPECT_EQ(r.strip[0].unchanged, 1);
    EXPECT_EQ(r.strip[0].rising, 1); // unchanged keeps the other two
    EXPECT_EQ(r.strip[1].falling, 1);
    EXPECT_EQ(r.strip[1].rising, 0);
    EXPECT_EQ(r.strip[3].position, 3);
    // scj keeps the previous value, 10000, while zs takes the new one, 9999.
    EXPECT_EQ(cell("sz399001", "scj", "t_ss_dp"), "10000");
    EXPECT_EQ(cell("sz399001", "zs", "t_ss_dp"), "9999");
    EXPECT_EQ(cell("sh000001", "cps", "t_ss_dp"), "1");
    EXPECT_EQ(cell("sh000001", "lzs", "t_ss_dp"), "1");

    // Zeroes the stored counts, so the next refresh starts from none.
    ResetIndexStreaks(m_db);
    EXPECT_EQ(cell("sh000001", "lzs", "t_ss_dp"), "0");
    EXPECT_EQ(cell("sh000001", "cps", "t_ss_dp"), "0");
}

TEST_F(RefreshTest, FifthIndexRowIsAnotherBatchAtPositionZero)
{
    // A fifth index row does not fit the four-code index batch. It is sent alone as a second
    // request, and its position starts again at 0.
    m_db.exec("INSERT INTO t_ss_dp(code, name) VALUES('sh000300', '沪深300')");
    FakeQuoteSource q(PricesFrom({}));
    auto r = RefreshIndices(m_db, q);
    ASSERT_EQ(q.requests().size(), 2u);
    EXPECT_EQ(q.requests()[1], std::vector<std::string> { "sh000300" });
    ASSERT_EQ(r.strip.size(), 5u);
    EXPECT_EQ(r.strip[4].position, 0);
    EXPECT_EQ(r.strip[4].code, "sh000300");
}

TEST_F(RefreshTest, IndexVolumeComesFromField7AndBadValuesAreSkipped)
{
    FakeQuoteSource q([](const std::vector<std::string>& codes) {
        std::string text;
        for (const auto& c : codes)
            text += QuoteLine(c, c == "sz399005" ? "" : "3000", { { 7, "350877857" }, { 37, "1" } }) + "\n";
        return text;
    });
    auto r = RefreshIndices(m_db, q);
    EXPECT_EQ(cell("sh000001", "cjl", "t_ss_dp"), "350877857");
    EXPECT_EQ(r.rowsWritten, 3);
    ASSERT_EQ(r.skipped.size(), 1u);
    // An empty index value is skipped, not read as 0 the way an empty watch-list price is.
    EXPECT_EQ(r.skipped[0].code, "sz399005"); // an empty index value has no default
    EXPECT_EQ(cell("sz399005", "zs", "t_ss_dp"), "NULL");
}

} // namespace

namespace {

TEST_F(RefreshTest, TruncatedLinesAreSkippedButAnEmptyPriceFieldIsZero)
{
    addRow("sh600000");
    addRow("sz000001");
    addRow("sz000002");
    FakeQuoteSource q([](const std::vector<std::string>&) {
        // A line cut before field 4, a record of 35 fields with an empty price, random text.
        std::string shortRecord = QuoteLine("sz000001", "");
        std::size_t cut = 0;
        // After the loop, cut is the offset of the 35th '~'. Taking the text before it keeps
        // fields 1 to 35, which leaves the empty price but drops everything after field 35.
        for (int i = 0; i < 35; ++i)
            cut = shortRecord.find('~', cut + 1);
        // The first line ends inside field 2, the second is the 35-field record, and the third is
        // not a record. Only sz000001 is written.
        return std::string("v_sh600000=\"1~name") + "\n" + shortRecord.substr(0, cut) + "\n" + "x\x01zz\n";
    });
    auto r = refresh(q);
    EXPECT_EQ(cell("sh600000", "zxj"), "NULL");
    EXPECT_EQ(cell("sz000001", "zxj"), "0");
    EXPECT_EQ(cell("sz000002", "zxj"), "NULL");
    EXPECT_EQ(r.rowsWritten, 1);
}

} // namespace

namespace {

// Reduces skip records to code and reason pairs so a whole list can be compared in one check.
std::vector<std::pair<std::string, SkipReason>> skips(const std::vector<SkippedLine>& skipped)
{
    std::vector<std::pair<std::string, SkipReason>> out;
    for (const auto& s : skipped)
        out.emplace_back(s.code, s.reason);
    return out;
}

using Skips = std::vector<std::pair<std::string, SkipReason>>;

TEST_F(RefreshTest, UnnamedLinesAreMatchedByTheDigitsInField3)
{
    addRow("sh600000");
    addRow("sz000002");
    addRow("sz000004");
    // Out of order, one naming a stock not asked for: position alone would shift every price.
    FakeQuoteSource q([](const std::vector<std::string>&) {
        // The false argument leaves the lines unnamed, so only the digits in field 3 tie each line
        // to a row. sz999999's digits match no row and are reported by those digits alone.
        return QuoteLine("sz000002", "2.00", {}, false) + "\n" + QuoteLine("sh600000", "6.00", {}, false) + "\n"
            + QuoteLine("sz999999", "9.00", {}, false) + "\n";
    });
    auto r = refresh(q);
    EXPECT_EQ(cell("sh600000", "zxj"), "6");
    EXPECT_EQ(cell("sz000002", "zxj"), "2");
    EXPECT_EQ(cell("sz000004", "zxj"), "NULL");
    EXPECT_EQ(
        skips(r.skipped), (Skips { { "999999", SkipReason::CodeNotInBatch }, { "sz000004", SkipReason::NoLine } }));
}

TEST_F(RefreshTest, UnnamedLineWhoseDigitsFitTwoStocksIsSkipped)
{
    addRow("sh000001");
    addRow("sz000001");
    FakeQuoteSource q([](const std::vector<std::string>&) {
        // The unnamed line's digits 000001 fit both sh000001 and sz000001, so it is skipped as
        // ambiguous. The named line still reaches sh000001, and sz000001 ends up with no line.
        return QuoteLine("sz000001", "2.00", {}, false) + "\n" + QuoteLine("sh000001", "6.00") + "\n";
    });
    auto r = refresh(q);
    EXPECT_EQ(cell("sh000001", "zxj"), "6");
    EXPECT_EQ(cell("sz000001", "zxj"), "NULL");
    EXPECT_EQ(
        skips(r.skipped), (Skips { { "000001", SkipReason::AmbiguousCode }, { "sz000001", SkipReason::NoLine } }));
}

TEST_F(RefreshTest, JunkLinesNeverTakeAPosition)
{
    addRow("sh600000");
    addRow("sz000001");
    FakeQuoteSource q([](const std::vector<std::string>&) {
        // The two junk lines are skipped as NotARecord without taking a position. The two unnamed
        // records still land at positions 0 and 1.
        return "<html>\n" + QuoteLine("x", "3.00", { { 3, "" } }, false) + "\n" + "oops\n"
            + QuoteLine("x", "4.00", { { 3, "" } }, false) + "\n";
    });
    auto r = refresh(q);
    EXPECT_EQ(cell("sh600000", "zxj"), "3");
    EXPECT_EQ(cell("sz000001", "zxj"), "4");
    EXPECT_EQ(r.rowsWritten, 2);
    EXPECT_EQ(skips(r.skipped), (Skips { { "", SkipReason::NotARecord }, { "", SkipReason::NotARecord } }));
}

TEST_F(RefreshTest, ImplausiblePricesSkipTheirLine)
{
    struct Case {
        const char* price;
        bool written;
    };
    // A watch-list price is written only from 0 to 1000000 inclusive. Values just outside that
    // range, and far beyond it, are skipped.
    const Case cases[] = { { "-0.01", false }, { "1000000.01", false }, { "1e308", false }, { "1e400", false },
        { "1000000", true }, { "0.01", true } };
    for (const auto& c : cases) {
        m_db.exec("DELETE FROM t_ss");
        addRow("sh600000");
        FakeQuoteSource q(PricesFrom({ { "sh600000", c.price } }));
        auto r = refresh(q);
        EXPECT_EQ(r.rowsWritten, c.written ? 1 : 0) << c.price;
        EXPECT_EQ(cell("sh600000", "zxj") == "NULL", !c.written) << c.price;
    }
    // Index values outside the range are reported as ImplausiblePrice. The other indices, answered
    // with PricesFrom's default, are not skipped.
    for (const char* index : { "-5", "2000000" }) {
        FakeQuoteSource q(PricesFrom({ { "sh000001", index } }));
        auto r = RefreshIndices(m_db, q);
        ASSERT_EQ(r.skipped.size(), 1u) << index;
        EXPECT_EQ(r.skipped[0].reason, SkipReason::ImplausiblePrice) << index;
    }
}

TEST_F(RefreshTest, PriceZeroIsWrittenButNeverAlertsAndKeepsTheStreaks)
{
    // A fall price of 9.00 that a price of 0 would meet, if 0 were allowed to alert.
    addRow("sh600000", "10", 100, 0, 9.00); // a fall alert at 9.00 that 0 would meet
    std::map<std::string, std::string> prices { { "sh600000", "9.50" } };
    FakeQuoteSource q(PricesFrom(prices));
    refresh(q);
    prices["sh600000"] = "9.60";
    refresh(q);
    prices["sh600000"] = "0.00";
    auto r = refresh(q);
    EXPECT_EQ(r.alerts, 0);
    EXPECT_EQ(cell("sh600000", "zxj"), "0");
    EXPECT_EQ(cell("sh600000", "tb"), "");
    // The zero tick leaves lzs, qs and scj as the 9.60 tick set them.
    EXPECT_EQ(cell("sh600000", "lzs"), "2");
    EXPECT_EQ(cell("sh600000", "qs"), "↑");
    EXPECT_EQ(cell("sh600000", "scj"), "9.6");
    // Compared with 9.60, 9.70 is the third rise. A zero taken as the previous price would have
    // given a fresh streak of 1.
    prices["sh600000"] = "9.70"; // trading again: compared with the last real price
    refresh(q);
    EXPECT_EQ(cell("sh600000", "lzs"), "3");
}

TEST_F(RefreshTest, StreaksAdvanceOnlyWhenTheirBatchCommits)
{
    addRow("sh600000");
    std::map<std::string, std::string> prices { { "sh600000", "10" } };
    FakeQuoteSource q(PricesFrom(prices));
    refresh(q); // a rise from nothing: lzs=1
    // The trigger refuses every update, so the tick with price 11 fails. Its rise must not count
    // in the StreakBook.
    m_db.exec("CREATE TRIGGER refuse BEFORE UPDATE ON t_ss BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    prices["sh600000"] = "11";
    EXPECT_FALSE(RunMonitoringTick(m_db, q, m_streaks).ok());
    m_db.exec("DROP TRIGGER refuse");
    // Once the trigger is gone, the rise from 10 to 11 is the second one the table records.
    refresh(q); // the second rise the table sees
    EXPECT_EQ(cell("sh600000", "lzs"), "2");
}

// Says it was cancelled once it has answered: monitoring was stopped while the requests ran.
class CancelledDuringFetch final : public QuoteSource {
public:
    // Answers with a line for the first code in the comma-separated list. The whole list counts as
    // that code when there is no comma. The cancelled flag is set before the answer is returned.
    QuoteAnswer fetchQuotes(const std::string& codeList) override
    {
        m_cancelled = true;
        return { QuoteLine(codeList.substr(0, codeList.find(',')), "5.00") + "\n", {} };
    }
    bool cancelled() const override { return m_cancelled; }

private:
    bool m_cancelled = false;
};

TEST_F(RefreshTest, ACancelledTickWritesNothingMore)
{
    addRow("sh600000");
    CancelledDuringFetch q;
    TickResult tick = RunMonitoringTick(m_db, q, m_streaks);
    // Although an answer arrived, nothing is written from it, and no index request follows.
    EXPECT_TRUE(tick.cancelled);
    EXPECT_EQ(tick.watchList.rowsWritten, 0);
    EXPECT_EQ(tick.indices.requests, 0);
    EXPECT_EQ(cell("sh600000", "zxj"), "NULL");
}

TEST_F(RefreshTest, EveryRequestFailedIsTold)
{
    addRow("sh600000");
    FakeQuoteSource none([](const std::vector<std::string>&) { return std::string(); });
    EXPECT_TRUE(RunMonitoringTick(m_db, none, m_streaks).everyRequestFailed());
    FakeQuoteSource some([](const std::vector<std::string>& codes) {
        // The watch-list request gets an empty answer here while the index requests are answered.
        // So not every request failed.
        return codes[0] == "sh600000" ? std::string() : QuoteLine(codes[0], "1") + "\n";
    });
    EXPECT_FALSE(RunMonitoringTick(m_db, some, m_streaks).everyRequestFailed());
}

} // namespace
