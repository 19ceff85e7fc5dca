/*
 * Tests the number helpers that turn text into doubles and round them. ParseDecimal must refuse
 * doubled or dangling signs, RoundToCents must round ties away from zero, and RoundToSignificant15
 * must give what fifteen formatted digits parse back to. ParseUserValue must keep inputs finite,
 * not negative and below a limit, naming its field in any error.
 */
#include "store/Number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace tolvanik;

namespace {

TEST(ParseDecimal, ASignIsFollowedByANumber)
{
    // A lone "+" once read the byte after its text.
    for (const char* bad : { "+", "+-20", "+-5", "++1", "-+1", "--1", "+.", "-" })
        EXPECT_FALSE(ParseDecimal(bad).has_value()) << bad;
    // A single sign followed by a number, exponent form included, still parses.
    EXPECT_EQ(ParseDecimal("+20"), 20.0);
    EXPECT_EQ(ParseDecimal("-20"), -20.0);
    EXPECT_EQ(ParseDecimal("+1e2"), 100.0);
}

TEST(RoundToCents, ATieGoesAwayFromZeroAsTheDisplayShowsIt)
{
    struct Case {
        double value;
        double cents;
    };
    // 10.125 goes to 10.13 and -10.125 to -10.13; 1.005, whose double lies just below the tie,
    // still gives 1.01 as displayed.
    const Case cases[] = { { 10.125, 10.13 }, { 10.625, 10.63 }, { -10.125, -10.13 }, { 1.005, 1.01 },
        { 10.124, 10.12 }, { 10.004, 10.0 }, { 0.0, 0.0 }, { -0.001, 0.0 }, { 123456.785, 123456.79 } };
    for (const auto& c : cases)
        EXPECT_EQ(RoundToCents(c.value), c.cents) << c.value;
    // -0.001 rounds to a positive zero.
    EXPECT_FALSE(std::signbit(RoundToCents(-0.001)));
}

TEST(RoundToSignificant15, TheValueAsItsFifteenDigitsReadBack)
{
    // Inputs include binary sums such as 0.1 + 0.2, signed zeros and extreme exponents.
    for (double v : { 0.1 + 0.2, (10.2 - 10) * 1000, 100.49999999999999, -3.3000000000000003, 1e20, 1.5e-300,
             123456789.123456789, -0.0, 0.0, 42.0 }) {
        EXPECT_EQ(RoundToSignificant15(v), *ParseDecimal(FormatGeneral15(v))) << v;
        // A zero result is never negative zero.
        EXPECT_FALSE(std::signbit(RoundToSignificant15(v)) && RoundToSignificant15(v) == 0) << v;
    }
}

TEST(ParseUserValue, FiniteNotNegativeAndBelowTheLimit)
{
    struct Case {
        std::string text;
        bool ok;
        double value;
    };
    // Surrounding spaces are trimmed; the limit lies between 999999999.99, which passes, and 1e9,
    // which fails.
    const Case cases[] = {
        { "9.85", true, 9.85 },
        { " 100 ", true, 100 },
        { "0", true, 0 },
        { "-0", true, 0 },
        { "999999999.99", true, 999999999.99 },
        { "1e9", false, 0 },
        { "1e400", false, 0 }, // would be infinity
        { std::string(100000, '9'), false, 0 },
        { "-1", false, 0 },
        { "nan", false, 0 },
        { "inf", false, 0 },
        { "abc", false, 0 },
        { "1,5", false, 0 },
        { "+-5", false, 0 },
    };
    for (const auto& c : cases) {
        UserValue v = ParseUserValue("--cost", c.text);
        EXPECT_EQ(v.ok(), c.ok) << c.text.substr(0, 20);
        // Zero cases check only that they are accepted.
        if (c.ok && c.value > 0)
            EXPECT_DOUBLE_EQ(*v.value, c.value) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(v.value.has_value());
            EXPECT_EQ(v.error.rfind("--cost", 0), 0u) << v.error; // names the field
            EXPECT_LT(v.error.size(), 200u); // a huge input is not echoed whole
        }
    }
    // Blank input is accepted as no value at all.
    UserValue blank = ParseUserValue("成本价", "  ");
    EXPECT_TRUE(blank.ok());
    EXPECT_FALSE(blank.value.has_value());
}

} // namespace
