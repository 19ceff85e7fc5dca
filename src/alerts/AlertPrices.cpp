/*
 * Holds the price arithmetic of the alert dialogs. `RoundToHundredths` is the one rounding step
 * that the cost labels and the suggestions share. Values are worked out in long double and
 * narrowed to double before they are rounded or formatted.
 */
#include "alerts/AlertPrices.h"

#include "stocks/SettingValue.h"
#include "store/Number.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tolvanik {

static_assert(std::numeric_limits<long double>::digits >= 64,
    "RoundToHundredths needs a 64-bit significand (long double on x86-64)");

double RoundToHundredths(double x)
{
    const long double hundredth = 0.01; // the double nearest to 0.01, widened exactly
    const long double quotient = static_cast<long double>(x) / hundredth;
    const long double whole = std::nearbyintl(quotient); // default rounding: nearest, ties to even
    const double result = static_cast<double>(whole * hundredth);
    // Comparing -0.0 with 0 gives true, so a negative zero comes back as +0.0.
    return result == 0 ? 0.0 : result; // no "-0"
}

std::string FormatPrice(double value) { return FormatGeneral15(value); }

CostLabels MakeCostLabels(double c)
{
    const long double cost = c;
    // For example, c = 10 gives "10", "9.8" (10 − 0.2) and "10.3" (10 + 0.3).
    return {
        FormatPrice(RoundToHundredths(c)),
        FormatPrice(RoundToHundredths(static_cast<double>(cost - cost * 0.02L))),
        FormatPrice(RoundToHundredths(static_cast<double>(cost + cost * 0.03L))),
    };
}

PercentagePrice PercentageToPrice(double open, std::string_view pickerText, AlertSide side)
{
    PercentagePrice r;
    const std::string_view text = TrimBlanks(pickerText);
    std::string_view digits = text;
    // A leading '+' is removed by hand because `from_chars` does not accept it, while a leading
    // '-' passes through as a negative percent.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    int percent = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), percent);
    // Text with trailing characters is refused because `end` stops short of the end. For example,
    // "5%" stops at '%', and blank text is refused as well.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        r.error = "“" + std::string(pickerText) + "”不是有效的整数";
        return r;
    }
    const long double k = open;
    const long double delta = k * percent * 0.01L;
    // The result is formatted without rounding to hundredths. For example, an open of 10 with "5"
    // gives "10.5" for Rise and "9.5" for Fall.
    r.text = FormatPrice(static_cast<double>(side == AlertSide::Rise ? k + delta : k - delta));
    return r;
}

} // namespace tolvanik
