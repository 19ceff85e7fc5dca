/*
 * Pins down the price arithmetic behind alert settings: rounding to hundredths, the three cost
 * figures, a percentage picker turned into a price against the open, and the full set of suggested
 * alert values. Results are compared as text through FormatPrice, which drops trailing zeros, as
 * in "10.5" and "8". suggested() turns SuggestAlertValues output into a column-to-text map so
 * whole sets can be compared at once.
 */
#include "alerts/AlertPrices.h"
#include "alerts/AlertSuggestion.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace tolvanik;

namespace {

TEST(RoundToHundredths, ExtendedQuotientRoundedToEven)
{
    struct Case {
        double x;
        const char* expected;
    };
    // Every expectation follows the exact binary value the double holds. For example, 0.085 is
    // stored slightly above 0.085 and goes up to 0.09, while 0.075 and 1.005 are stored slightly
    // below and go down to 0.07 and 1.
    const Case cases[] = {
        { 10.5, "10.5" },
        { 8, "8" },
        { 0, "0" },
        { 10.29, "10.29" },
        { 10.5 * 1.03, "10.81" }, // held as 10.81499999…; a double quotient would give 10.82
        { 10.815, "10.81" },
        { 0.125, "0.12" }, // exact halves go towards zero
        { 0.375, "0.37" }, // a double quotient would give 0.38
        { -0.375, "-0.37" },
        { -10.815, "-10.81" },
        // Values whose double quotient lands on the half and rounds the other way.
        { 0.075, "0.07" },
        { 0.085, "0.09" },
        { 0.265, "0.27" },
        { 0.415, "0.41" },
        { 1.005, "1" },
        { 1234.5678, "1234.57" },
        { 0.004, "0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatPrice(RoundToHundredths(c.x)), c.expected) << c.x;
}

TEST(CostLabels, ThePanelsThreeCostFigures)
{
    struct Case {
        double cost;
        const char *label, *loss2, *profit3;
    };
    // The other two figures match the cost moved down 2% and up 3%, then rounded: 10.5 gives 10.29
    // and 10.815→10.81, 8 gives 7.84 and 8.24. A zero cost leaves all three at 0.
    const Case cases[] = {
        { 10.5, "10.5", "10.29", "10.81" },
        { 8, "8", "7.84", "8.24" },
        { 0, "0", "0", "0" },
    };
    for (const auto& c : cases) {
        CostLabels l = MakeCostLabels(c.cost);
        EXPECT_EQ(l.cost, c.label) << c.cost;
        EXPECT_EQ(l.loss2, c.loss2) << c.cost;
        EXPECT_EQ(l.profit3, c.profit3) << c.cost;
    }
}

TEST(PercentageToPrice, PickerAgainstTheOpen)
{
    struct Case {
        double open;
        const char* picker;
        AlertSide side;
        const char* text;
    };
    // The price is open × (1 ± picker/100), kept unrounded. For example, 20 with 5 gives 21 and
    // 19. Blanks around the picker text are ignored, as " 10 " shows.
    const Case cases[] = {
        { 20, "5", AlertSide::Rise, "21" },
        { 20, "5", AlertSide::Fall, "19" },
        { 10.50, "3", AlertSide::Rise, "10.815" }, // not cut to two decimals
        { 10.50, "3", AlertSide::Fall, "10.185" },
        { 0, "7", AlertSide::Rise, "0" },
        { 0, "7", AlertSide::Fall, "0" },
        { 12.34, "0", AlertSide::Rise, "12.34" }, // 0 gives the open itself, an active alert
        { 12.34, "0", AlertSide::Fall, "12.34" },
        { 20, " 10 ", AlertSide::Fall, "18" },
    };
    for (const auto& c : cases) {
        PercentagePrice p = PercentageToPrice(c.open, c.picker, c.side);
        EXPECT_TRUE(p.ok()) << c.picker;
        EXPECT_EQ(p.text, c.text) << c.open << " " << c.picker;
    }
    // Only a plain whole number is accepted. Letters, a decimal, a percent sign, empty text and an
    // eleven-digit number all fail, and a failed result carries empty text.
    for (const char* bad : { "abc", "3.5", "", "5%", "99999999999" }) {
        PercentagePrice p = PercentageToPrice(20, bad, AlertSide::Rise);
        EXPECT_FALSE(p.ok()) << bad;
        EXPECT_TRUE(p.text.empty()) << bad;
    }
}

// Keyed by column, so the comparison ignores order; the order is checked separately below.
std::map<std::string, std::string> suggested(const SuggestionInputs& in)
{
    std::map<std::string, std::string> out;
    for (const auto& s : SuggestAlertValues(in))
        out[s.column] = FormatPrice(s.value);
    return out;
}

TEST(SuggestAlertValues, TheExampleStock)
{
    SuggestionInputs in;
    in.open = 8;
    in.changePercent = 1.23;
    in.cost = 10.5;
    in.low = 7.9;
    in.limitUp = 8.8;
    in.limitDown = 7.2;
    // With open 8: 8×1.03=8.24 and 8×0.97=7.76. The change of 1.23 gives 2.23 and 0.23. Low 7.9,
    // limitUp 8.8 and limitDown 7.2 each gain 0.15, giving 8.05, 8.95 and 7.35.
    const std::map<std::string, std::string> expected = {
        { "zgkpj", "8.24" },
        { "dpkpj", "7.76" }, // below the open, not the value above it
        { "zgkpjzf", "2.23" },
        { "dpkpjzf", "0.23" },
        { "zgcbj", "10.81" },
        { "dpcbj", "10.29" },
        { "zjzdj", "8.05" },
        { "zjzgj", "8.95" },
        { "dtjce", "7.35" },
        { "mcjce", "0" }, // mcj empty
        { "mrjce", "0" },
    };
    EXPECT_EQ(suggested(in), expected);

    // The suggestions must also come out in this fixed column order, which the map above cannot
    // check.
    std::vector<std::string> order;
    for (const auto& s : SuggestAlertValues(in))
        order.push_back(s.column);
    EXPECT_EQ(order,
        (std::vector<std::string> {
            "zgkpj", "dpkpj", "zgkpjzf", "dpkpjzf", "zgcbj", "dpcbj", "zjzdj", "zjzgj", "dtjce", "mcjce", "mrjce" }));
}

TEST(SuggestAlertValues, ChangeCasesPlannedPricesAndMissingSources)
{
    SuggestionInputs in;
    // A default SuggestionInputs leaves open, cost, low and limits at zero, so only the
    // change-based values vary here.
    in.changePercent = 0.5;
    auto s = suggested(in);
    EXPECT_EQ(s["zgkpjzf"], "1.5");
    EXPECT_EQ(s["dpkpjzf"], "-0.5"); // the lower value may be negative
    // A negative change gives 0 for both values, not -0.5 and -2.5.
    in.changePercent = -1.5;
    s = suggested(in);
    EXPECT_EQ(s["zgkpjzf"], "0");
    EXPECT_EQ(s["dpkpjzf"], "0");

    // Planned prices gain the same 0.15: 12 gives 12.15 and 9.9 gives 10.05.
    in.plannedSell = 12;
    in.plannedBuy = 9.9;
    s = suggested(in);
    EXPECT_EQ(s["mcjce"], "12.15");
    EXPECT_EQ(s["mrjce"], "10.05");
    // A row never refreshed: no open, no limit prices.
    for (const char* column : { "zgkpj", "dpkpj", "zgcbj", "dpcbj", "zjzdj", "zjzgj", "dtjce" })
        EXPECT_EQ(s[column], "0") << column;
}

} // namespace
