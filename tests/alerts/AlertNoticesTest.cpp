/*
 * Checks that an alert notice is raised once when a stock's alert mark appears, and not again
 * while the mark stays, and how a notice's text is built. The first test runs RefreshWatchList on
 * a temporary database and a fake quote source whose reply is set at each step. It passes each
 * tick's row alerts to one AlertNotices object. That object remembers what the previous update
 * saw, and that memory decides which marks count as new. The second test calls AlertNoticeText
 * directly on hand-built alerts.
 */
#include "alerts/AlertNotices.h"

#include "store/Database.h"
#include "support/FakeQuoteSource.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>

namespace tolvanik {
namespace {

using test::FakeQuoteSource;

TEST(AlertNotices, OneNoticePerCrossingNotWhileTheMarkStays)
{
    test::TempDir dir;
    Database db = Database::create(dir.file("Data.db"));
    // Only sh600036 has alert lines, 41 and 39, which are the prices the expected texts name.
    // sz000001 has zeros there, and every notice must carry sh600036.
    db.exec("INSERT INTO t_ss(code, name, cbj, cygf, jg, dp) VALUES ('sh600036', '招商银行', 40, 100, 41, 39),"
            " ('sz000001', '平安银行', 11, 100, 0, 0)");
    std::string price;
    bool answering = true;
    // The lambda reads price and answering by reference, so setting them in the loop changes the
    // next refresh's reply. An empty string stands for a tick with no answer.
    FakeQuoteSource quotes([&](const std::vector<std::string>&) {
        return answering ? test::QuoteLine("sh600036", price) + "\n" + test::QuoteLine("sz000001", "11.00") + "\n"
                         : std::string();
    });
    // Both objects live across all steps, because whether a notice appears depends on what earlier
    // updates saw.
    StreakBook streaks;
    AlertNotices notices;
    struct Step {
        const char* what;
        const char* price;
        bool answering;
        std::vector<std::string> expected;
    };
    // Order matters. A row missing from a tick does not clear the memory: after the unanswered
    // step, 41.40 is still no notice. A row reported without a mark does clear it: the 0 price
    // lets 38.70 notify again after 38.50.
    const Step steps[] = {
        { "between the alert prices", "40.00", true, {} },
        { "crossing upwards", "41.26", true, { "招商银行 涨过 41.00，现价 41.26" } },
        { "staying above", "41.50", true, {} },
        { "no answer this tick", "41.50", false, {} },
        { "still above after the gap", "41.40", true, {} },
        { "leaving", "40.50", true, {} },
        { "crossing again, at the alert price itself", "41.00", true, { "招商银行 涨过 41.00，现价 41.00" } },
        { "straight down through the lower one", "38.99", true, { "招商银行 跌破 39.00，现价 38.99" } },
        { "staying below", "38.50", true, {} },
        { "suspended (a price of 0 carries no mark)", "0", true, {} },
        { "below again", "38.70", true, { "招商银行 跌破 39.00，现价 38.70" } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        price = step.price;
        answering = step.answering;
        const WatchListRefreshResult tick = RefreshWatchList(db, quotes, streaks);
        // An answered tick reports both rows even when neither has a mark.
        EXPECT_EQ(tick.rowAlerts.size(), step.answering ? 2u : 0u);
        std::vector<std::string> texts;
        for (const AlertNotice& n : notices.update(tick.rowAlerts)) {
            EXPECT_EQ(n.code, "sh600036");
            texts.push_back(n.text);
        }
        EXPECT_EQ(texts, step.expected);
    }
}

TEST(AlertNotices, TextNamesTheStockTheLineAndThePrice)
{
    EXPECT_EQ(AlertNoticeText({ "sh600519", "贵州茅台", AlertKind::Rise, 1450, 1452.5 }),
        "贵州茅台 涨过 1450.00，现价 1452.50");
    // An empty name falls back to the code in the text.
    EXPECT_EQ(AlertNoticeText({ "sz000002", "", AlertKind::Fall, 6.8, 6.79 }), "sz000002 跌破 6.80，现价 6.79");
}

} // namespace
} // namespace tolvanik
