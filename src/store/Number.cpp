/*
 * Converts between numbers and decimal text without depending on the locale, and applies the range
 * rule for values a user types. ParseDecimal gives short plain figures an exact fast path and
 * leaves everything else to std::from_chars. FormatGeneral15 and RoundToSignificant15 share one
 * 15-digit general form, and RoundToCents rounds through it. CheckUserValue trims the text, parses
 * it with ParseDecimal and checks the range; ParseUserValue turns its verdict into a value or an
 * error that names the field.
 */
#include "store/Number.h"

#include <charconv>
#include <cmath>

namespace tolvanik {

std::optional<double> ParseDecimal(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    // std::from_chars accepts no leading '+', so it is stripped here, and what follows must not
    // start with another sign.
    if (text.front() == '+') {
        text.remove_prefix(1);
        // A lone "+" or a second sign ("+-20") is not a number.
        if (text.empty() || text.front() == '+' || text.front() == '-')
            return std::nullopt;
    }

    // Fast path for the usual quote figures ("10.20", "-0.14", "771871"): up to 15 digits make
    // an exact integer, and dividing it by an exact power of ten rounds correctly.
    static constexpr double kPow10[]
        = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15 };
    std::size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative)
        i = 1;
    std::uint64_t mantissa = 0;
    int digits = 0;
    // A fraction of -1 means no point has been seen; after the point it counts the digits that
    // follow.
    int fraction = -1;
    // A lone "-" leaves nothing to scan, so it is not simple and falls through to from_chars,
    // which refuses it.
    bool simple = i < text.size();
    for (; i < text.size() && simple; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
            ++digits;
            if (fraction >= 0)
                ++fraction;
        } else if (c == '.' && fraction < 0) {
            fraction = 0;
        } else {
            simple = false;
        }
    }
    // For "10.20", mantissa is 1020, digits is 4 and fraction is 2, giving 1020 / 100 = 10.2. ".5"
    // gives 5 / 10. Text with an exponent, more than 15 digits or no digit falls through.
    if (simple && digits > 0 && digits <= 15) {
        double v = static_cast<double>(mantissa);
        if (fraction > 0)
            v /= kPow10[fraction];
        return negative ? -v : v;
    }

    double value = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed. Out-of-range text sets ec, and the "inf" and "nan" that
    // from_chars accepts are refused by isfinite.
    if (ec != std::errc() || p != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string FormatGeneral15(double value)
{
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    // A failed conversion gives an empty string, and a negative zero is written as "0".
    std::string s(buf, ec == std::errc() ? p : buf);
    if (s == "-0")
        s = "0";
    return s;
}

double RoundToSignificant15(double value)
{
    if (!std::isfinite(value))
        return value;
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    if (ec != std::errc())
        return value;
    double rounded = value;
    // Reading the 15-digit text back drops binary noise: 0.1 + 0.2 is written "0.3" and read as
    // 0.3.
    std::from_chars(buf, end, rounded);
    return rounded == 0 ? 0.0 : rounded; // never a negative zero
}

double RoundToCents(double value)
{
    // Magnitudes of 1e13 and above, along with infinities and NaN, are returned unchanged.
    if (!std::isfinite(value) || std::fabs(value) >= 1e13)
        return value;
    // The hundredfold value as 15 significant digits shows it, so 1.005 counts as the tie it is
    // written as; a tie then goes away from zero, as the "0.00" display rounds it.
    const double cents = std::round(RoundToSignificant15(value * 100));
    // For 1.005, the product is 100.49999999999999, which 15 digits write as 100.5. std::round
    // takes that away from zero to 101, giving 1.01.
    return cents == 0 ? 0.0 : cents / 100;
}

UserValueProblem CheckUserValue(std::string_view text, double& value)
{
    // Spaces, tabs, carriage returns and line feeds are all trimmed, so a pasted "12.5\n" is
    // accepted.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return UserValueProblem::Blank;
    const auto number = ParseDecimal(text);
    if (!number || !std::isfinite(*number))
        return UserValueProblem::NotANumber;
    if (*number < 0)
        return UserValueProblem::Negative;
    if (*number >= kUserValueLimit)
        return UserValueProblem::TooLarge;
    // "-0" parses to a negative zero, which is not below 0; it is stored as a plain 0.
    value = *number == 0 ? 0.0 : *number;
    return UserValueProblem::None;
}

UserValue ParseUserValue(std::string_view field, std::string_view text)
{
    UserValue result;
    double value = 0;
    const UserValueProblem problem = CheckUserValue(text, value);
    // Blank text gives a result with no value and no error, so ok() is true.
    if (problem == UserValueProblem::Blank)
        return result; // no value
    if (problem == UserValueProblem::None) {
        result.value = value;
        return result;
    }
    std::string_view trimmed = text;
    while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t'))
        trimmed.remove_prefix(1);
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
        trimmed.remove_suffix(1);
    // The message shows at most the first 40 bytes of the trimmed text, followed by an ellipsis
    // when it was longer.
    std::string shown(trimmed.substr(0, 40));
    if (trimmed.size() > 40)
        shown += "…";
    result.error = std::string(field) + ": \"" + shown + "\" 不是 0 到 1000000000 (不含) 之间的数字";
    return result;
}

} // namespace tolvanik
