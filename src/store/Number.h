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

// The value as FormatGeneral15 writes it, read back (0.1 + 0.2 -> 0.3), without a string.
double RoundToSignificant15(double value);

// The value as "0.00" shows it, read back: rounded to two decimals, a tie away from zero
// (10.125 -> 10.13).
double RoundToCents(double value);

// Values a user types (cost, shares, alert prices, turnover) stay below this.
constexpr double kUserValueLimit = 1e9;

// The one rule for a number a user types. Blanks (spaces, tabs, line breaks) around the text are
// ignored; blank text is no value; anything else must be a finite decimal number, not negative and
// below kUserValueLimit. On None, value holds the number (never a negative zero).
enum class UserValueProblem { None, Blank, NotANumber, Negative, TooLarge };
UserValueProblem CheckUserValue(std::string_view text, double& value);

struct UserValue {
    std::optional<double> value; // empty for blank text (no value) or an error
    std::string error; // empty when the text is acceptable
    bool ok() const { return error.empty(); }
};

// Checks a value typed into a named field: blank text is no value; anything else must be a finite
// decimal number, not negative and below kUserValueLimit ("1e400" and a 100,000-digit number are
// refused, never stored as infinity). The error names the field.
UserValue ParseUserValue(std::string_view field, std::string_view text);

} // namespace tolvanik
