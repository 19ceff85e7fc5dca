/*
 * Checks the two ways of taking the n-th '~'-delimited field out of a quote line. ExtractField
 * rescans the text on each call, while FieldSplitter splits once and is then indexed. Each
 * parameterized case runs through both, so the two cannot drift apart, and a realistic-line test
 * compares them for every n from -1 to 12. FindNthSeparator is tested on its own for the position
 * it reports. Fields count from 1, and any n of 0 or below reads as field 1.
 */
#include "quotes/FieldExtraction.h"

#include <gtest/gtest.h>

using namespace tolvanik;

namespace {

// One table row: the input text, the field number asked for, and the field text both extractors
// must give.
struct FieldCase {
    const char* text;
    int n;
    const char* expected;
};

class ExtractFieldCases : public ::testing::TestWithParam<FieldCase> { };

TEST_P(ExtractFieldCases, GivesTheNumberedField)
{
    const auto& c = GetParam();
    // The streamed text names the failing row, since parameterized failures otherwise show only an
    // index.
    EXPECT_EQ(ExtractField(c.text, "~", c.n), c.expected) << "text '" << c.text << "' n=" << c.n;
    // The one-pass splitter must agree with the rescanning extraction for every case.
    FieldSplitter splitter(c.text, '~');
    EXPECT_EQ(std::string(splitter.field(c.n)), c.expected) << "text '" << c.text << "' n=" << c.n;
}

// The rows pin the edge rules. Field 4 of "a~b~c" is empty. n of 0 or -3 reads as field 1. Text
// with no '~' at all gives an empty field 1, yet "abc~" gives "abc". A leading '~' makes field 1
// empty, and "a~~c" has an empty field 2 between the adjacent separators.
INSTANTIATE_TEST_SUITE_P(Examples, ExtractFieldCases,
    ::testing::Values(FieldCase { "a~b~c", 1, "a" }, FieldCase { "a~b~c", 2, "b" }, FieldCase { "a~b~c", 3, "c" },
        FieldCase { "a~b~c", 4, "" }, FieldCase { "a~b~c", 0, "a" }, FieldCase { "abc", 1, "" },
        FieldCase { "abc", 2, "" }, FieldCase { "abc~", 1, "abc" }, FieldCase { "abc~", 2, "" },
        FieldCase { "~a", 1, "" }, FieldCase { "~a", 2, "a" }, FieldCase { "a~~c", 2, "" },
        FieldCase { "a~~c", 3, "c" }, FieldCase { "", 1, "" }, FieldCase { "a~b~c", -3, "a" }));

// The result is the 1-based position of the n-th occurrence's first character, or 0 when there are
// fewer than n. In "a~b~c" the '~' characters sit at 0-based 1 and 3, so n=1 gives 2 and n=2 gives
// 4. In "a::b::c" the second "::" starts at 0-based 4, giving 5.
TEST(FindNthSeparator, CountsOccurrencesFromOne)
{
    struct Case {
        const char* text;
        const char* sep;
        int n;
        int expected;
    };
    const Case cases[] = {
        { "a~b~c", "~", 1, 2 }, { "a~b~c", "~", 2, 4 }, { "a~b~c", "~", 3, 0 }, { "a~b~c", "~", 0, 2 },
        { "abc", "~", 1, 0 }, { "a::b::c", "::", 2, 5 }, { "a:::b", "::", 2, 0 }, // occurrences do not overlap
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindNthSeparator(c.text, c.sep, c.n), c.expected) << c.text << " n=" << c.n;
}

// A two-character separator splits "a::b::c" into the same three fields as "a~b~c".
TEST(ExtractField, MultiCharacterSeparator)
{
    EXPECT_EQ(ExtractField("a::b::c", "::", 2), "b");
    EXPECT_EQ(ExtractField("a::b::c", "::", 3), "c");
}

TEST(FieldSplitter, AgreesWithExtractFieldOnRealisticLines)
{
    // The lines are a full quote record, separators only, no separator, a single separator, a
    // minimal two-field text and an answer with no '~'. Going up to n=12 runs past the end of
    // every short line.
    const std::string lines[] = {
        "v_sh600000=\"1~浦发银行~600000~9.40~9.26~9.28~771871~~~9.39~\";",
        "~~~~",
        "x",
        "~",
        "1~2",
        "v_pv_none_match=\"1\";",
    };
    for (const auto& line : lines) {
        FieldSplitter splitter(line, '~');
        for (int n = -1; n <= 12; ++n)
            EXPECT_EQ(std::string(splitter.field(n)), ExtractField(line, "~", n)) << line << " n=" << n;
    }
}

} // namespace
