// Moving averages of the stored closes over calendar-day windows, kept in t_k.
#include "history/MovingAverages.h"

#include "store/Database.h"

#include <gtest/gtest.h>

using namespace tolvanik;

namespace {

constexpr CivilDate k11June2015 { 2015, 6, 11 };

class MovingAveragesTest : public ::testing::Test {
protected:
    void watch(const std::string& code, const std::string& name)
    {
        m_db.prepare("INSERT INTO t_ss (code, name) VALUES (?1, ?2)").bind(1, code).bind(2, name).execute();
    }
    void day(const std::string& code, const std::string& date, double close)
    {
        m_db.prepare("INSERT INTO t_ls_k (code, ddate, spj, zgj, zdj) VALUES (?1, ?2, ?3, ?3, ?3)")
            .bind(1, code)
            .bind(2, date)
            .bind(3, close)
            .execute();
    }
    int averageRows(const std::string& code)
    {
        auto st = m_db.prepare("SELECT count(*) FROM t_k WHERE code = ?1");
        st.bind(1, code);
        st.step();
        return static_cast<int>(st.integer(0));
    }

    Database m_db = Database::createInMemory();
};

TEST_F(MovingAveragesTest, WindowsCountCalendarDaysBothEndsIncluded)
{
    day("sh600036", "2015-06-11", 12); // today
    day("sh600036", "2015-06-06", 10); // 5 days back: the first day of k5's window
    day("sh600036", "2015-06-05", 20); // 6 days back: k10 only
    day("sh600036", "2015-04-12", 30); // 60 days back: k60's first day
    day("sh600036", "2015-04-11", 1000); // 61 days back: in no window
    day("sh600036", "2015-06-12", 1000); // after today
    day("sz000001", "2015-06-11", 1000); // another stock

    EXPECT_EQ(AverageClose(m_db, "sh600036", 5, k11June2015), "11.0");
    EXPECT_EQ(AverageClose(m_db, "sh600036", 10, k11June2015), "14.0");
    EXPECT_EQ(AverageClose(m_db, "sh600036", 60, k11June2015), "18.0");
    EXPECT_EQ(AverageClose(m_db, "sh600036", 5, { 2015, 6, 20 }), "0"); // nothing in the window
    EXPECT_EQ(AverageClose(m_db, "sh601398", 60, k11June2015), "0"); // no history at all
}

TEST_F(MovingAveragesTest, OneRowPerStockMadeOnceThenUpdated)
{
    watch("sh600036", "招商银行");
    day("sh600036", "2015-06-11", 12);
    day("sh600036", "2015-06-01", 18);

    auto first = UpdateMovingAverages(m_db, "sh600036", k11June2015);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].k5, 12);
    EXPECT_EQ(first[0].k15, 15);

    day("sh600036", "2015-06-10", 9);
    UpdateMovingAverages(m_db, "sh600036", k11June2015);
    EXPECT_EQ(averageRows("sh600036"), 1);
    const auto stored = ReadMovingAverages(m_db, "sh600036");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "招商银行");
    EXPECT_EQ(stored->k5, 10.5);
    EXPECT_EQ(stored->k10, 13); // 1 June is 10 days back: inside k10
    EXPECT_EQ(stored->k15, 13);
    EXPECT_EQ(stored->k20, 13);
    EXPECT_EQ(stored->k25, 13);
    EXPECT_EQ(stored->k30, 13);
    EXPECT_EQ(stored->k60, 13);
}

TEST_F(MovingAveragesTest, EmptyCodeMeansEveryWatchListStock)
{
    watch("sh600036", "招商银行");
    watch("sz000001", "平安银行");
    day("sz000001", "2015-06-11", 11);

    // A code not on the watch list does nothing.
    EXPECT_TRUE(UpdateMovingAverages(m_db, "sh601398", k11June2015).empty());
    EXPECT_EQ(averageRows("sh601398"), 0);

    const auto all = UpdateMovingAverages(m_db, "", k11June2015);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].code, "sh600036");
    EXPECT_EQ(all[1].code, "sz000001");
    const auto none = ReadMovingAverages(m_db, "sh600036");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->k60, 0); // "0" seven times for a stock without history
    EXPECT_EQ(ReadMovingAverages(m_db, "sz000001")->k5, 11);

    // Removed from the watch list, the stock keeps its last averages.
    m_db.exec("DELETE FROM t_ss WHERE code = 'sz000001'");
    UpdateMovingAverages(m_db, "", k11June2015);
    EXPECT_EQ(averageRows("sz000001"), 1);
    EXPECT_FALSE(ReadMovingAverages(m_db, "sh601398"));
}

} // namespace
