#include "quotes/TextEncoding.h"
#include "store/Number.h"

#include <gtest/gtest.h>

#include <charconv>
#include <random>

using namespace tolvanik;

namespace {

TEST(GbkToUtf8, DecodesPairsFourByteFormsAndBadBytes)
{
    const std::string name = "v_sz000001=\"51~平安银行~Ｘ~\";";
    EXPECT_EQ(GbkToUtf8(*Utf8ToGbk(name)), name);
    // A GB18030 four-byte form (U+0080) and a byte that starts nothing, each in the middle.
    EXPECT_EQ(GbkToUtf8("a\x81\x30\x81\x30"
                        "b"),
        "a\xC2\x80"
        "b");
    EXPECT_EQ(GbkToUtf8("\xFF"
                        "abc"
                  + *Utf8ToGbk("平")),
        "\xEF\xBF\xBD"
        "abc平");
    EXPECT_EQ(GbkToUtf8("ab\xB0"), "ab\xEF\xBF\xBD"); // a lead byte cut off at the end
    // A GBK trail byte can be '~': decoding first keeps such a character in one piece.
    const std::string tilde = "\x81\x7E";
    EXPECT_EQ(GbkToUtf8(tilde).find('~'), std::string::npos);
}

TEST(GbkToUtf8, LowerCasingOnTheWayChangesAsciiLettersOnly)
{
    std::string ascii;
    for (int c = 1; c < 128; ++c)
        ascii += static_cast<char>(c);
    // Every alignment of the eight-byte fast path, with a GBK character between the runs.
    for (std::size_t shift = 0; shift < 9; ++shift) {
        const std::string text = ascii.substr(0, shift) + *Utf8ToGbk("平") + ascii + "XYZ@[`{";
        EXPECT_EQ(GbkToUtf8(text, true), AsciiLower(GbkToUtf8(text))) << shift;
    }
}

TEST(ParseDecimal, AgreesWithTheStandardConversion)
{
    std::mt19937_64 rng(42);
    for (int i = 0; i < 20000; ++i) {
        const int digits = 1 + static_cast<int>(rng() % 17);
        std::string s = rng() % 4 == 0 ? "-" : "";
        for (int d = 0; d < digits; ++d)
            s += static_cast<char>('0' + rng() % 10);
        if (rng() % 3)
            s.insert(s.size() - static_cast<std::size_t>(rng() % static_cast<unsigned>(digits)), ".");
        double expected = 0;
        std::from_chars(s.data(), s.data() + s.size(), expected);
        auto got = ParseDecimal(s);
        ASSERT_TRUE(got.has_value()) << s;
        EXPECT_EQ(*got, expected) << s;
    }
    for (const char* bad : { "", "-", ".", "1.2.3", "1,5", "abc", "--1" })
        EXPECT_FALSE(ParseDecimal(bad).has_value()) << bad;
}

TEST(NumberFormats, GeneralAndCents)
{
    EXPECT_EQ(FormatGeneral15((10.20 - 9.85) * 100), "35");
    EXPECT_EQ(FormatGeneral15(-0.0), "0");
    EXPECT_EQ(FormatGeneral15(1234.5), "1234.5");
    EXPECT_EQ(RoundToCents(10.004), 10.0);
    EXPECT_EQ(RoundToCents(10.006), 10.01);
}

} // namespace
