#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvanik {

// A decimal number in the C locale's form (optional sign, digits, one '.', optional exponent);
// the whole text must be the number. Correctly rounded, whatever the user's locale.
std::optional<double> ParseDecimal(std::string_view text);

// The general decimal form with at most 15 significant digits ("35", "10.2", "1e+20").
std::string FormatGeneral15(double value);

// The value as "0.00" shows it, read back: rounded to two decimals.
double RoundToCents(double value);

} // namespace tolvanik
