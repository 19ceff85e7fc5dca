/*
 * Tests the helpers that break a quote answer into records. SplitQuoteLines cuts the answer into
 * lines, NamedCode reads the code written in front of a line's first field, and ParseNumber turns
 * field text into a number or nothing.
 */
#include "quotes/QuoteRecord.h"

#include <gtest/gtest.h>

using namespace tolvanik;

namespace {

// Copies each piece into an owned string so a whole split can be compared with a vector literal.
std::vector<std::string> lines(std::string_view text)
{
    std::vector<std::string> out;
    for (auto l : SplitQuoteLines(text))
        out.emplace_back(l);
    return out;
}

TEST(SplitQuoteLines, CutsAtEveryKindOfBreak)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(lines("a\nb\n"), (V { "a", "b" })); // a final break starts no line
    // "\r\n" counts as one break, not two, or an empty line would appear between "a" and "b".
    EXPECT_EQ(lines("a\r\nb\r\n"), (V { "a", "b" }));
    EXPECT_EQ(lines("a\rb"), (V { "a", "b" }));
    EXPECT_EQ(lines("a\n\nb"), (V { "a", "", "b" })); // an empty line between records counts
    EXPECT_EQ(lines("a\r\n\r\nb"), (V { "a", "", "b" }));
    // The explicit length of 6 keeps the zero byte inside the view. Built from the literal alone,
    // the view would stop at that byte before the split ever saw it.
    EXPECT_EQ(lines(std::string_view("a\nb\0c\n", 6)), (V { "a", "b" })); // a zero byte ends the text
    EXPECT_EQ(lines(""), V {});
}

// The code is the text between a "v_" prefix and the "=" that opens the record. Leading spaces are
// skipped, and a line without the prefix in front of its first field names no code.
TEST(NamedCode, ReadsTheCodeInFrontOfTheFirstField)
{
    EXPECT_EQ(NamedCode("v_sh600000=\"1~name~600000~9.40"), "sh600000");
    EXPECT_EQ(NamedCode("  v_sz000001=\"51~x"), "sz000001");
    EXPECT_EQ(NamedCode("v_pv_none_match=\"1\";"), "pv_none_match");
    EXPECT_EQ(NamedCode("1~name~600000~9.40"), "");
    EXPECT_EQ(NamedCode("x~v_sh600000=\"1"), ""); // only in front of the first field
    EXPECT_EQ(NamedCode(""), "");
}

// The whole text must be a number. A sign and an exponent are allowed, but a comma decimal,
// trailing letters, a leading space, "nan" and "inf" all give an empty optional.
TEST(ParseNumber, AcceptsDecimalTextOnly)
{
    EXPECT_EQ(ParseNumber("10.20"), 10.2);
    EXPECT_EQ(ParseNumber("-1"), -1.0);
    EXPECT_EQ(ParseNumber("+3"), 3.0);
    EXPECT_EQ(ParseNumber("3.0801386758e+11"), 3.0801386758e+11);
    for (const char* bad : { "", "-", "abc", "10,20", "10.2x", " 10", "nan", "inf" })
        EXPECT_FALSE(ParseNumber(bad).has_value()) << bad;
}

} // namespace
