/*
 * Tests the alert-condition list over an in-memory database. A pending new or edited record
 * reaches t_yj only when post, append or select posts it, and cancel drops it; a refused value
 * keeps the record in Edit with the typed text. Further tests cover deleting and where the current
 * row goes, and the suggestion filling only the pending record. They also cover the quote panel
 * built from a watch-list row, quote figures read by position from an answer line, and the request
 * built for one trimmed code.
 */
#include "alerts/AlertConditionList.h"
#include "alerts/AlertQuotePanel.h"

#include "stocks/WatchListEditing.h"
#include "store/Database.h"
#include "support/FakeQuoteSource.h"

#include <gtest/gtest.h>

using namespace tolvanik;
using namespace tolvanik::test;

namespace {

class AlertConditionListTest : public ::testing::Test {
protected:
    // Seeds two stocks and puts sz000001 on the watch list with cost 10.5; the last settings entry
    // shows later as the 2% turnover. Then sets the quote figures that the panel and the
    // suggestion read.
    AlertConditionListTest()
        : m_db(Database::createInMemory())
    {
        m_db.exec("INSERT INTO t_gp(code, name) VALUES('sz000001', '平安银行'), ('sh600000', '浦发银行')");
        m_watchId = AddStockWithSettings(m_db, "sz000001", { "10.5", "100", "0", "0", "2" }).id;
        m_db.exec("UPDATE t_ss SET kpj = 8, zdf = 1.23, zdj = 7.9, ztj = 8.8, dtj = 7.2, zxj = 8.1, cjl = 12345"
                  " WHERE code = 'sz000001'");
    }
    // Counts stored alert conditions, so a test can tell a posted record from one held only in
    // memory.
    std::int64_t count()
    {
        auto st = m_db.prepare("SELECT count(*) FROM t_yj");
        st.step();
        return st.integer(0);
    }
    Database m_db;
    std::int64_t m_watchId = 0;
};

TEST_F(AlertConditionListTest, AppendPostsOnMoveAndCancelDropsIt)
{
    AlertConditionList list(m_db);
    EXPECT_FALSE(list.currentId());
    ASSERT_TRUE(list.append().ok());
    EXPECT_EQ(list.state(), AlertRecordState::Append);
    list.bindToStock("sz000001", "平安银行");
    list.setValue("mcj", "12");
    list.setFlag("tf", true);
    list.cancel(); // closing the editor
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(list.currentId());

    list.append();
    list.bindToStock("sz000001", "平安银行");
    list.setValue("zgkpj", "8.5");
    EXPECT_EQ(count(), 0); // in memory only
    ASSERT_TRUE(list.append().ok()); // "增加" again posts the changed record first
    EXPECT_EQ(count(), 1);
    list.bindToStock("sh600000", "浦发银行");
    auto rows = list.rows();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(list.select(rows[0].id).ok()); // selecting a row in the grid posts as well
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(list.state(), AlertRecordState::Browse);
    EXPECT_EQ(list.value("zgkpj"), "8.5");
    EXPECT_EQ(list.value("code"), "sz000001");
    // The flag was set on the record that cancel dropped, so this one reads 0.
    EXPECT_EQ(list.value("tf"), "0");

    // An unchanged new record is dropped, not stored, when the selection moves.
    list.append();
    list.select(rows[0].id);
    EXPECT_EQ(count(), 2);
}

TEST_F(AlertConditionListTest, EditPostAndCancel)
{
    m_db.exec("INSERT INTO t_yj(code, name, zgkpj) VALUES('sh600000', '浦发银行', 10)");
    AlertConditionList list(m_db);
    ASSERT_TRUE(list.currentId());
    ASSERT_TRUE(list.edit().ok());
    EXPECT_EQ(list.state(), AlertRecordState::Edit);
    list.bindToStock("sz000001", "平安银行"); // "修改" rewrites the record's stock
    list.setValue("zgkpj", "11");
    list.cancel();
    EXPECT_EQ(list.value("code"), "sh600000");
    EXPECT_EQ(list.value("zgkpj"), "10");

    list.edit();
    list.setValue("zgkpj", "it's 11"); // refused, never spliced into the statement
    AlertOutcome refused = list.post();
    EXPECT_EQ(refused.error, "涨过开盘价不是数字");
    EXPECT_EQ(list.state(), AlertRecordState::Edit);
    EXPECT_EQ(list.value("zgkpj"), "it's 11"); // what was typed stays
    list.setValue("dpkpjzf", "x");
    // With zgkpj padded but numeric, the next post fails on dpkpjzf. Fields are checked one by
    // one, and spaces around a number are accepted: the stored value below reads "11".
    list.setValue("zgkpj", " 11 ");
    EXPECT_EQ(list.post().error, "跌破开盘价涨幅不是数字");
    list.setValue("dpkpjzf", "-0.5");
    // A name containing a quote must come back unchanged.
    list.setValue("name", "O'Brien");
    ASSERT_TRUE(list.post().ok());
    auto row = list.rows().at(0);
    EXPECT_EQ(row.value("zgkpj"), "11");
    EXPECT_EQ(row.value("dpkpjzf"), "-0.5");
    EXPECT_EQ(row.value("name"), "O'Brien");
    // A field never set reads as empty text.
    EXPECT_EQ(row.value("zgcbjbl"), "");
}

TEST_F(AlertConditionListTest, EditOnAnEmptyListStartsANewRecordAndDeleteTellsWhenThereIsNothing)
{
    AlertConditionList list(m_db);
    AlertOutcome nothing = list.deleteCurrent();
    EXPECT_EQ(nothing.error, "没有可删除的记录");
    list.edit();
    EXPECT_EQ(list.state(), AlertRecordState::Append);
    list.setValue("mcj", "12");
    EXPECT_TRUE(list.deleteCurrent().ok()); // a new record is only dropped
    EXPECT_EQ(count(), 0);

    m_db.exec("INSERT INTO t_yj(code) VALUES('a'), ('b'), ('c')");
    AlertConditionList three(m_db);
    auto rows = three.rows();
    // Selecting the middle one of three rows sets up both ways the current row moves after a
    // delete.
    three.select(rows[1].id);
    three.setValue("zgkpj", "1"); // pending changes go with the record
    EXPECT_TRUE(three.deleteCurrent().ok());
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(three.currentId(), rows[2].id); // the next row
    EXPECT_TRUE(three.deleteCurrent().ok());
    EXPECT_EQ(three.currentId(), rows[0].id); // the last went: the one before
    EXPECT_TRUE(three.deleteCurrent().ok());
    EXPECT_FALSE(three.currentId());
    // Compared here with the constant and at the start with the literal, so both must be the same
    // text.
    EXPECT_EQ(three.deleteCurrent().error, kNothingToDeleteMessage);
}

TEST_F(AlertConditionListTest, SuggestionFillsThePendingRecordOnly)
{
    AlertConditionList list(m_db);
    list.append();
    auto panel = ShowAlertPanel(m_db, m_watchId);
    ASSERT_TRUE(panel);
    list.bindToStock(panel->code, panel->name);
    list.setValue("mcj", "12");
    // Only the pending record's fields change; nothing reaches t_yj, and the cancel below makes no
    // post.
    list.suggest(*ReadSuggestionInputs(m_db, panel->code));
    EXPECT_EQ(list.value("zgkpj"), "8.24");
    EXPECT_EQ(list.value("dpkpj"), "7.76");
    EXPECT_EQ(list.value("zjzgj"), "8.95");
    EXPECT_EQ(list.value("mcjce"), "12.15");
    EXPECT_EQ(list.value("mrjce"), "0");
    list.cancel(); // closing right after "智能推荐"
    EXPECT_EQ(count(), 0);
}

TEST_F(AlertConditionListTest, PanelFromTheWatchListRow)
{
    // The panel joins the watch-list row's stock, its quote figures and its cost labels. The
    // change percent and the turnover carry a percent sign, and a missing previous close is empty
    // text.
    auto p = ShowAlertPanel(m_db, m_watchId);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->code, "sz000001");
    EXPECT_EQ(p->name, "平安银行");
    EXPECT_EQ(p->figures.latest, "8.1");
    EXPECT_EQ(p->figures.changePercent, "1.23%");
    EXPECT_EQ(p->figures.turnover, "2%"); // the figure entered in the settings dialog
    EXPECT_EQ(p->figures.volume, "12345");
    EXPECT_EQ(p->figures.previousClose, "");
    EXPECT_EQ(p->costLabels.cost, "10.5");
    EXPECT_EQ(p->costLabels.loss2, "10.29");
    EXPECT_EQ(p->costLabels.profit3, "10.81");
    // An id with no watch-list row gives no panel.
    EXPECT_FALSE(ShowAlertPanel(m_db, m_watchId + 1));
}

TEST(AlertQuoteFigures, FieldsByPositionAndTheEmptyAnswer)
{
    // Field positions are paired with values, and each figure below is read from its position: 5
    // gives the previous close, 6 the open and 37 the volume.
    const std::string line = QuoteLine("sz000001", "10.20",
        { { 5, "10.00" }, { 6, "10.05" }, { 32, "0.20" }, { 33, "2.00" }, { 34, "10.30" }, { 35, "9.98" },
            { 37, "771871" }, { 39, "0.40" }, { 40, "3.2" }, { 48, "11.00" }, { 49, "9.00" } });
    AlertQuoteFigures q = AlertQuoteFiguresFromAnswer(line);
    EXPECT_EQ(q.latest, "10.20");
    EXPECT_EQ(q.previousClose, "10.00");
    EXPECT_EQ(q.open, "10.05");
    EXPECT_EQ(q.change, "0.20");
    EXPECT_EQ(q.changePercent, "2.00%");
    EXPECT_EQ(q.high, "10.30");
    EXPECT_EQ(q.low, "9.98");
    EXPECT_EQ(q.volume, "771871");
    EXPECT_EQ(q.turnover, "0.40%");
    EXPECT_EQ(q.limitUp, "11.00");
    EXPECT_EQ(q.limitDown, "9.00");

    // An empty answer gives latest "0", a bare "%" for both percent figures and empty text for the
    // rest.
    AlertQuoteFigures none = AlertQuoteFiguresFromAnswer("");
    EXPECT_EQ(none.latest, "0");
    EXPECT_EQ(none.changePercent, "%");
    EXPECT_EQ(none.turnover, "%");
    EXPECT_EQ(none.open, "");
    EXPECT_EQ(none.limitDown, "");
}

// Records each requested URL and answers with a fixed quote line for sz000001 at 9.99.
class ScriptedClient final : public HttpClient {
public:
    explicit ScriptedClient(std::vector<std::string>* urls)
        : m_urls(urls)
    {
    }
    HttpResult get(const std::string& url) override
    {
        m_urls->push_back(url);
        return { true, 200, QuoteLine("sz000001", "9.99"), {} };
    }

private:
    std::vector<std::string>* m_urls;
};

TEST(RefreshAlertQuote, OneCodeTrimmedAndBlankDoesNothing)
{
    std::vector<std::string> urls;
    auto factory = [&] { return std::make_unique<ScriptedClient>(&urls); };
    // A blank code returns nothing and makes no request.
    EXPECT_FALSE(RefreshAlertQuote("   ", "http://q", factory));
    EXPECT_TRUE(urls.empty());
    auto q = RefreshAlertQuote(" sz000001 ", "http://q", factory);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->latest, "9.99");
    // The code is percent-encoded in the query, so & and = become %26 and %3D and cannot add
    // parameters.
    RefreshAlertQuote("sz0&x=1", "http://q", factory);
    EXPECT_EQ(urls, (std::vector<std::string> { "http://q/q=sz000001", "http://q/q=sz0%26x%3D1" }));
}

} // namespace
