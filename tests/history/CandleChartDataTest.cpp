/*
 * Checks that BuildCandleChartData turns newest-first DayRows into oldest-first candles and drops
 * any day without a close. It also checks rising and falling candles, volumes, the overall
 * highest, lowest and largest volume, the moving averages for CandleChartData::kAverageDays, and
 * how a missing open, high or low is filled in.
 */
#include "history/CandleChartData.h"

#include <gtest/gtest.h>

#include <numeric>

namespace tolvanik {
namespace {

// 24 trading days from Monday 2 November 2026, weekends left out as stored histories have them,
// handed over newest first as ReadStoredHistory gives them. Closes 10.00, 10.10, … with every
// fourth day closing below its open; one day came without a close.
std::vector<DayRow> FixtureHistory()
{
    std::vector<DayRow> rows;
    CivilDate day { 2026, 11, 2 };
    for (int i = 0; i < 24; ++i) {
        // Weekend days are skipped, so row 5 falls on Monday 9 November and row 20 on Monday 30
        // November.
        while (IsWeekend(day))
            day = AddDays(day, 1);
        DayRow r;
        r.day = FormatCivilDate(day);
        r.close = 10.0 + 0.1 * i;
        // Each fourth row opens above its close, giving a falling candle; row 3 closes at 10.30
        // and opens at 10.35.
        r.open = i % 4 == 3 ? *r.close + 0.05 : *r.close - 0.05;
        r.previousClose = i == 0 ? std::optional<double>() : std::optional<double>(*r.close - 0.1);
        r.high = *r.close + 0.2;
        r.low = *r.close - 0.2;
        r.volume = 1000.0 * (i + 1);
        rows.push_back(r);
        day = AddDays(day, 1);
    }
    // This row shares its day with row 20, so dropping it must leave that day's real candle in
    // place.
    DayRow noClose;
    noClose.day = "2026-11-30";
    noClose.high = 99;
    rows.push_back(noClose);
    // After the reversal the newest row, the one without a close, comes first.
    std::reverse(rows.begin(), rows.end());
    return rows;
}

TEST(CandleChartData, CandlesOldestFirstWithTheirColoursAndVolumes)
{
    const CandleChartData chart = BuildCandleChartData(FixtureHistory());
    ASSERT_EQ(chart.candles.size(), 24u) << "the day without a close is left out";
    EXPECT_EQ(chart.candles.front().day, "2026-11-02");
    EXPECT_EQ(chart.candles[5].day, "2026-11-09") << "the weekend is no candle";
    EXPECT_EQ(chart.candles.back().day, "2026-12-03");
    for (std::size_t i = 0; i < chart.candles.size(); ++i) {
        const Candle& c = chart.candles[i];
        SCOPED_TRACE(c.day);
        EXPECT_DOUBLE_EQ(c.close, 10.0 + 0.1 * static_cast<double>(i));
        EXPECT_EQ(c.rising(), i % 4 != 3) << "red up, green down";
        EXPECT_DOUBLE_EQ(c.volume, 1000.0 * static_cast<double>(i + 1));
        EXPECT_LE(c.low, std::min(c.open, c.close));
        EXPECT_GE(c.high, std::max(c.open, c.close));
    }
    EXPECT_FALSE(chart.candles[0].changePercent) << "a first day without a previous close";
    ASSERT_TRUE(chart.candles[1].changePercent);
    // Day 1 closes at 10.1 against a previous close of 10.0, a change of 1%.
    EXPECT_NEAR(*chart.candles[1].changePercent, 0.1 / 10.0 * 100, 1e-9);
    // The expected highest is the last close 12.3 plus 0.2, so the high of 99 on the dropped row
    // must not count.
    EXPECT_DOUBLE_EQ(chart.highest, 10.0 + 2.3 + 0.2);
    EXPECT_DOUBLE_EQ(chart.lowest, 10.0 - 0.2);
    EXPECT_DOUBLE_EQ(chart.mostVolume, 24000.0);
}

TEST(CandleChartData, AveragesOverTheLastTradingDaysFromTheFifthTenthAndTwentiethOn)
{
    const CandleChartData chart = BuildCandleChartData(FixtureHistory());
    for (std::size_t a = 0; a < 3; ++a) {
        const auto window = static_cast<std::size_t>(CandleChartData::kAverageDays[a]);
        SCOPED_TRACE(window);
        ASSERT_EQ(chart.averages[a].size(), chart.candles.size());
        for (std::size_t i = 0; i < chart.candles.size(); ++i) {
            // A candle has an average only once the window is full: with 5 days, the first average
            // is at index 4.
            if (i + 1 < window) {
                EXPECT_FALSE(chart.averages[a][i]) << i;
                continue;
            }
            double sum = 0;
            for (std::size_t k = i + 1 - window; k <= i; ++k)
                sum += chart.candles[k].close;
            ASSERT_TRUE(chart.averages[a][i]) << i;
            EXPECT_NEAR(*chart.averages[a][i], sum / static_cast<double>(window), 1e-9) << i;
        }
    }
    // The five days up to Monday 9 November are Tuesday to Friday and that Monday: 10.1 … 10.5.
    EXPECT_NEAR(*chart.averages[0][5], 10.3, 1e-9);
}

TEST(CandleChartData, MissingOpenOpensAtThePreviousCloseAndNoHistoryGivesNoCandles)
{
    EXPECT_TRUE(BuildCandleChartData({}).candles.empty());
    DayRow first;
    first.day = "2026-12-01";
    first.close = 10;
    first.high = 10.5;
    first.low = 9.5;
    DayRow second = first;
    second.day = "2026-12-02";
    second.close = 9.8;
    // With high and low at zero, the second candle's expected high and low are its open of 10 and
    // its close of 9.8.
    second.high = 0; // a source that gave no high
    second.low = 0;
    const CandleChartData chart = BuildCandleChartData({ second, first });
    ASSERT_EQ(chart.candles.size(), 2u);
    // The second candle opens at the first one's close of 10 and closes at 9.8, so it falls by
    // (9.8 − 10) / 10 = −2%.
    EXPECT_DOUBLE_EQ(chart.candles[0].open, 10) << "no previous close: opens at its close";
    EXPECT_DOUBLE_EQ(chart.candles[1].open, 10);
    EXPECT_FALSE(chart.candles[1].rising());
    EXPECT_DOUBLE_EQ(chart.candles[1].high, 10);
    EXPECT_DOUBLE_EQ(chart.candles[1].low, 9.8);
    EXPECT_NEAR(*chart.candles[1].changePercent, -2.0, 1e-9);
}

} // namespace
} // namespace tolvanik
