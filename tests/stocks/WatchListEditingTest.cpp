/*
 * Tests the watch-list editing layer on an in-memory database seeded with three t_gp stocks. It
 * covers reading typed setting texts, adding, updating, removing and clearing entries, and writing
 * the two flags. Edits return an EditResult whose status and message say why a change was refused,
 * and a refused edit writes nothing. Results are read back through FindWatchListEntry and plain
 * counts.
 */
#include "stocks/WatchListEditing.h"
#include "stocks/SettingValue.h"
#include "stocks/StockSearch.h"

#include "store/Database.h"

#include <gtest/gtest.h>

using namespace tolvanik;

namespace {

class WatchListEditingTest : public ::testing::Test {
protected:
    WatchListEditingTest()
        : m_db(Database::createInMemory())
    {
        // The doubled quote is SQL escaping, so the stored name is O'Brien 银行.
        m_db.exec("INSERT INTO t_gp(code, name) VALUES('sz000001', '平安银行'), ('sh600000', 'O''Brien 银行'),"
                  " ('sh600519', '贵州茅台')");
    }
    std::int64_t count(const std::string& sql)
    {
        auto st = m_db.prepare(sql);
        st.step();
        return st.integer(0);
    }
    // Adds the stock, expects success and returns the new row's id. An empty StockSettings adds
    // the stock with every value empty.
    std::int64_t add(const std::string& code, const StockSettings& s = {})
    {
        EditResult r = AddStockWithSettings(m_db, code, s);
        EXPECT_TRUE(r.ok()) << r.message;
        return r.id;
    }
    Database m_db;
};

TEST(SettingValue, TypedTexts)
{
    struct Case {
        const char* text;
        double value;
        const char* error;
    };
    // 999999999.99 passes while 1e9 is too large, so the limit lies between them. nan, inf and
    // 1e400, which overflows a double, are not numbers. The field name given, 成本价, starts every
    // message.
    const Case cases[] = {
        { "", 0, "" }, // empty counts as 0
        { "  12.5 ", 12.5, "" },
        { "0", 0, "" },
        { "999999999.99", 999999999.99, "" },
        { "abc", 0, "成本价不是数字" },
        { "1'0", 0, "成本价不是数字" },
        { "10,5", 0, "成本价不是数字" },
        { "nan", 0, "成本价不是数字" },
        { "inf", 0, "成本价不是数字" },
        { "1e400", 0, "成本价不是数字" },
        { "-1", 0, "成本价不能为负数" },
        { "1e9", 0, "成本价太大" },
    };
    for (const auto& c : cases) {
        SettingValue v = ReadSettingValue("成本价", c.text);
        EXPECT_EQ(v.error, c.error) << c.text;
        // The value is compared only when no error was set.
        if (v.ok()) {
            EXPECT_EQ(v.value, c.value) << c.text;
        }
    }
}

TEST_F(WatchListEditingTest, AddStoresTheTypedValuesAndRefusesAStockAlreadyListed)
{
    const std::int64_t id = add("sh600000", { "10.5", "1000", "11", "9.8", "" });
    auto e = FindWatchListEntry(m_db, id);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "sh600000");
    EXPECT_EQ(e->name, "O'Brien 银行"); // a quote in a name is stored as it is
    EXPECT_EQ(e->settings.cost, "10.5");
    EXPECT_EQ(e->settings.shares, "1000");
    EXPECT_EQ(e->settings.rise, "11");
    EXPECT_EQ(e->settings.fall, "9.8");
    EXPECT_EQ(e->settings.turnover, "0"); // empty counts as 0
    // New entries are monitored and shake by default.
    EXPECT_TRUE(e->monitored);
    EXPECT_TRUE(e->shake);

    EditResult again = AddStockWithSettings(m_db, "sh600000", { "1", "1", "1", "1", "1" });
    EXPECT_EQ(again.status, EditStatus::AlreadyListed);
    EXPECT_EQ(again.message, "已添加");
    EXPECT_EQ(AddStockWithSettings(m_db, "sz999999", {}).status, EditStatus::UnknownCode);
    // A code carrying quotes and SQL is only an unknown code and adds nothing.
    EXPECT_EQ(AddStockWithSettings(m_db, "sh600000' OR '1'='1", {}).status, EditStatus::UnknownCode);
    EXPECT_EQ(count("SELECT count(*) FROM t_ss"), 1);
    EXPECT_EQ(FindWatchListEntry(m_db, id)->settings.cost, "10.5");
}

TEST_F(WatchListEditingTest, ARefusedValueNamesItsFieldAndWritesNothing)
{
    const std::int64_t id = add("sz000001", { "9", "100", "10", "8", "1" });
    struct Case {
        StockSettings typed;
        const char* message;
    };
    // Shares must be a whole number, so 10.5 is refused as not an integer. Each message starts
    // with its field's own name.
    const Case cases[] = {
        { { "abc", "", "", "", "" }, "成本价不是数字" },
        { { "", "1x", "", "", "" }, "持有股份不是数字" },
        { { "", "10.5", "", "", "" }, "持有股份不是整数" },
        { { "", "", "11'", "", "" }, "涨过不是数字" },
        { { "", "", "", "-9", "" }, "跌破不能为负数" },
        { { "", "", "", "", "1e12" }, "换手率太大" },
    };
    for (const auto& c : cases) {
        EditResult u = UpdateStockSettings(m_db, id, c.typed);
        EXPECT_EQ(u.status, EditStatus::InvalidValue);
        EXPECT_EQ(u.message, c.message);
        // Add gives the same message for the same texts.
        EditResult a = AddStockWithSettings(m_db, "sh600519", c.typed);
        EXPECT_EQ(a.message, c.message);
    }
    EXPECT_EQ(count("SELECT count(*) FROM t_ss"), 1);
    auto e = FindWatchListEntry(m_db, id);
    EXPECT_EQ(e->settings.cost, "9");
    EXPECT_EQ(e->settings.turnover, "1");
}

TEST_F(WatchListEditingTest, UpdateWritesTheRowItWasGivenOrNothingWhenItIsGone)
{
    const std::int64_t first = add("sz000001", { "9", "100", "10", "8", "1" });
    const std::int64_t second = add("sh600519", { "1500", "10", "1600", "1400", "2" });
    EXPECT_TRUE(UpdateStockSettings(m_db, first, { "9.5", "200", "10.5", "", "3" }).ok());
    auto e = FindWatchListEntry(m_db, first);
    EXPECT_EQ(e->settings.cost, "9.5");
    EXPECT_EQ(e->settings.shares, "200");
    // An empty fall is stored as 0.
    EXPECT_EQ(e->settings.fall, "0");
    EXPECT_EQ(FindWatchListEntry(m_db, second)->settings.cost, "1500"); // the other row is untouched

    ASSERT_TRUE(RemoveStock(m_db, first).ok());
    EditResult gone = UpdateStockSettings(m_db, first, { "1", "1", "1", "1", "1" });
    // Updating a removed id gives NotListed, and no row is added back.
    EXPECT_EQ(gone.status, EditStatus::NotListed);
    EXPECT_EQ(gone.message, kNotListedMessage);
    EXPECT_EQ(count("SELECT count(*) FROM t_ss"), 1);
    EXPECT_EQ(FindWatchListEntry(m_db, second)->settings.cost, "1500");
}

TEST_F(WatchListEditingTest, RemoveTakesTheHistoryButKeepsTradesAveragesAndConditions)
{
    const std::int64_t id = add("sz000001");
    add("sh600519");
    m_db.exec(
        "INSERT INTO t_ls_k(code, ddate, spj) VALUES('sz000001', '2024-01-02', 9), ('sz000001', '2024-01-03', 9.1),"
        " ('sh600519', '2024-01-02', 1500)");
    m_db.exec("INSERT INTO t_cj_mx(code, ddate, cjj) VALUES('sz000001', '2024-01-03', 9.1)");
    m_db.exec("INSERT INTO t_k(code, k5) VALUES('sz000001', 9.05)");
    m_db.exec("INSERT INTO t_yj(code, zgkpj) VALUES('sz000001', 9.3)");

    EXPECT_TRUE(RemoveStock(m_db, id).ok());
    EXPECT_FALSE(FindWatchListEntryByCode(m_db, "sz000001"));
    EXPECT_EQ(count("SELECT count(*) FROM t_ls_k WHERE code = 'sz000001'"), 0);
    // Only the removed code's t_ls_k rows go.
    EXPECT_EQ(count("SELECT count(*) FROM t_ls_k WHERE code = 'sh600519'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM t_cj_mx"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM t_k"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM t_yj"), 1);
    // Removing the same id again gives NotListed.
    EXPECT_EQ(RemoveStock(m_db, id).status, EditStatus::NotListed);
}

TEST_F(WatchListEditingTest, RemoveAndClearAreAllOrNothing)
{
    const std::int64_t id = add("sz000001");
    m_db.exec("INSERT INTO t_ls_k(code, ddate) VALUES('sz000001', '2024-01-02'), ('sh601398', '2024-01-02')");
    // The trigger aborts every delete from t_ss, so both calls fail at that step.
    m_db.exec("CREATE TRIGGER refuse BEFORE DELETE ON t_ss BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(RemoveStock(m_db, id), DatabaseError);
    EXPECT_THROW(ClearWatchList(m_db), DatabaseError);
    EXPECT_EQ(count("SELECT count(*) FROM t_ls_k"), 2); // the history deletes were rolled back
    EXPECT_EQ(count("SELECT count(*) FROM t_ss"), 1);

    m_db.exec("DROP TRIGGER refuse");
    // With the trigger dropped, clearing reports how many stocks and history rows it deleted.
    ClearResult r = ClearWatchList(m_db);
    EXPECT_EQ(r.stocks, 1);
    EXPECT_EQ(r.historyRows, 2); // also the history of a code that is not listed
    EXPECT_EQ(count("SELECT count(*) FROM t_ls_k") + count("SELECT count(*) FROM t_ss"), 0);
}

TEST_F(WatchListEditingTest, FlagsAreWrittenOneByOne)
{
    const std::int64_t id = add("sz000001");
    EXPECT_TRUE(SetWatchListFlag(m_db, id, WatchListFlag::Monitored, false));
    auto e = FindWatchListEntry(m_db, id);
    EXPECT_FALSE(e->monitored);
    EXPECT_TRUE(e->shake);
    EXPECT_TRUE(SetWatchListFlag(m_db, id, WatchListFlag::Shake, false));
    EXPECT_TRUE(SetWatchListFlag(m_db, id, WatchListFlag::Monitored, true));
    e = FindWatchListEntry(m_db, id);
    EXPECT_TRUE(e->monitored);
    EXPECT_FALSE(e->shake);
    // An id with no row gives false.
    EXPECT_FALSE(SetWatchListFlag(m_db, id + 1, WatchListFlag::Shake, true));
}

TEST_F(WatchListEditingTest, PinyinMaintenanceOfAnEmptySelectionTouchesNoRow)
{
    m_db.exec("UPDATE t_gp SET py = 'old'");
    // An empty id list writes no row and leaves every py as it was.
    EXPECT_EQ(UpdatePinyinInitials(m_db, {}), 0);
    EXPECT_EQ(count("SELECT count(*) FROM t_gp WHERE py = 'old'"), 3);
    EXPECT_EQ(UpdateAllPinyinInitials(m_db), 3);
    EXPECT_EQ(count("SELECT count(*) FROM t_gp WHERE py = 'old'"), 0);
}

} // namespace
