/*
 * Tests the stock master list in t_gp: the pinyin initials of names, searching and paging the
 * search, and adding to the watch list. Each StocksTest case creates a fresh Data.db in a
 * temporary directory, which already holds more than 5000 stocks, so searches run against the full
 * list. The pinyin code is checked both as a pure text function and as the maintenance that writes
 * the py column.
 */
#include "stocks/PinyinInitials.h"
#include "stocks/StockSearch.h"
#include "stocks/WatchList.h"

#include "store/Database.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tolvanik;
using namespace tolvanik::test;

namespace {

TEST(PinyinInitials, Examples)
{
    const std::pair<const char*, const char*> cases[] = {
        { "平安银行", "PAYX" }, // 行 is ordered under xing
        { "万科A", "WKA" }, //
        { "*ST金泰", "*STJT" }, //
        { "深发展Ａ", "SFZＡ" }, // a full-width letter is copied
        { "珈", "珈" }, // a level-2 character has no letter
        { "abc 12", "abc 12" }, // ASCII keeps its case
        { "", "" }, //
        { "啊", "A" }, // B0A1, the first code
        { "座", "Z" }, // D7F9, the last code
        { "😀", "😀" }, // no GBK form at all
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(PinyinInitials(in), out) << in;
}

class StocksTest : public ::testing::Test {
protected:
    // m_dir is declared before m_db, so the directory exists before Database::create uses a path
    // inside it.
    StocksTest()
        : m_db(Database::create(m_dir.file("Data.db")))
    {
    }
    std::vector<std::string> codes(const std::vector<StockRow>& rows)
    {
        std::vector<std::string> out;
        for (const auto& r : rows)
            out.push_back(r.code);
        return out;
    }
    TempDir m_dir;
    Database m_db;
};

TEST_F(StocksTest, SearchByInitialsNameCodeAndCategory)
{
    // True when any row returned by the search has the given code.
    auto has = [&](const std::string& text, const std::string& code) {
        auto c = codes(SearchStocks(m_db, text));
        return std::find(c.begin(), c.end(), code) != c.end();
    };
    EXPECT_TRUE(has("PAYX", "sz000001"));
    EXPECT_TRUE(has("payx", "sz000001")); // LIKE ignores ASCII case
    EXPECT_TRUE(has("平安", "sz000001"));
    EXPECT_TRUE(has("  000001 ", "sz000001"));
    EXPECT_TRUE(has("银行", "sh600000")); // category
    // Every row found for "600" must contain it in its code, name, category or initials.
    for (const auto& row : SearchStocks(m_db, "600")) {
        const bool hit = row.code.find("600") != std::string::npos || row.name.find("600") != std::string::npos
            || row.category.find("600") != std::string::npos || row.py.find("600") != std::string::npos;
        EXPECT_TRUE(hit) << row.code;
    }
    EXPECT_GT(SearchStocks(m_db, "").size(), 5000u);
    EXPECT_TRUE(SearchStocks(m_db, "it's").empty()); // a quote is just a character
}

TEST_F(StocksTest, SearchTextIsLiteralNotAPattern)
{
    // As wildcards, "%" and "_" would match every stock, "6000_0" would match 600000 and 600010.
    for (const char* text : { "%", "_", "6000_0", "6%1", "\\" })
        EXPECT_TRUE(SearchStocks(m_db, text).empty()) << text;
    // The name holds %, _ and a backslash. The search "0%_a\" finds it only if it treats them as
    // ordinary characters, and it matches the A regardless of case.
    m_db.exec("UPDATE t_gp SET name = '50%_A\\' WHERE code = 'sz000001'");
    EXPECT_EQ(codes(SearchStocks(m_db, "0%_a\\")), std::vector<std::string> { "sz000001" });
}

TEST_F(StocksTest, UpdatePinyinOnlyTouchesTheGivenRows)
{
    m_db.exec("UPDATE t_gp SET py = NULL");
    auto found = SearchStocks(m_db, "平安银行");
    ASSERT_EQ(found.size(), 1u);
    // Only the row whose id is given gets its initials, and every other py stays NULL.
    EXPECT_EQ(UpdatePinyinInitials(m_db, { found[0].id }), 1);
    auto nulls = m_db.prepare("SELECT count(*) FROM t_gp WHERE py IS NULL");
    ASSERT_TRUE(nulls.step());
    const auto before = nulls.integer(0);
    EXPECT_GT(before, 5000);
    EXPECT_EQ(SearchStocks(m_db, "PAYX").size(), 1u);
    // UpdateAllPinyinInitials reports each row it writes, here more than 5000.
    EXPECT_GT(UpdateAllPinyinInitials(m_db), 5000);
}

TEST_F(StocksTest, AddToWatchList)
{
    StockSettings s { "9.85", "100", "11", "9", "5" };
    EXPECT_EQ(AddToWatchList(m_db, "sz000001", s), AddOutcome::Added);
    EXPECT_EQ(AddToWatchList(m_db, "sz000001", s), AddOutcome::AlreadyListed);
    // An unknown code is reported and not added.
    EXPECT_EQ(AddToWatchList(m_db, "sz999999", s), AddOutcome::UnknownCode);
    auto row = m_db.prepare("SELECT name, cbj, cygf, jg, dp, hsl, \"check\", check1 FROM t_ss");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), "平安银行");
    EXPECT_EQ(row.real(1), 9.85);
    EXPECT_EQ(row.integer(2), 100);
    // New rows start with both check columns set to 1.
    EXPECT_EQ(row.integer(6), 1);
    EXPECT_EQ(row.integer(7), 1);
    StockSettings bad { "abc", "100", "", "", "" };
    // A cost that is not a number makes AddToWatchList throw, and no row is left for sh600000.
    EXPECT_THROW(AddToWatchList(m_db, "sh600000", bad), DatabaseError);
    EXPECT_FALSE(IsOnWatchList(m_db, "sh600000"));
}

TEST_F(StocksTest, PagesTogetherAreTheWholeSearchInIdOrder)
{
    StockSearchPager pager(m_db);
    for (const char* text : { "", "银行", "600", "%", "zzzzqqqq" }) {
        std::vector<std::int64_t> whole;
        for (const auto& row : SearchStocks(m_db, text))
            whole.push_back(row.id);
        std::sort(whole.begin(), whole.end());
        std::vector<std::int64_t> paged;
        // after holds the last id of the previous page, and 0 starts before every id.
        std::int64_t after = 0;
        for (;;) {
            const auto page = pager.page(text, after, 150);
            ASSERT_LE(page.size(), 150u) << text;
            for (const auto& row : page) {
                paged.push_back(row.id);
                EXPECT_FALSE(row.code.empty()) << text;
            }
            // A page shorter than 150 is the last one. When the total is a multiple of 150, one
            // more empty page is fetched before stopping.
            if (page.size() < 150)
                break;
            after = page.back().id;
        }
        // The pages joined together must equal the whole search sorted by id, with nothing
        // repeated or missed.
        EXPECT_EQ(paged, whole) << text;
    }
}

} // namespace
