#pragma once

#include <string>
#include <string_view>

namespace tolvanik {

// x rounded to hundredths the way the alert prices have always been rounded: x divided by the
// double nearest to 0.01 in extended precision (64-bit significand), rounded to the nearest
// integer with ties to even, times 0.01. In effect the exact value of x goes to the nearest
// hundredth (10.5 × 1.03, held as 10.81499999…, gives 10.81), and an exact half goes towards
// zero (0.125 → 0.12, 0.375 → 0.37) because that double is slightly above 0.01.
double RoundToHundredths(double x);

// A price as the dialogs write it: general decimal form, up to 15 significant digits, no
// trailing zeros ("10.5", "8", "10.815").
std::string FormatPrice(double value);

// The three cost labels of the alert editor's quote panel for a cost price c:
// "成本价" R(c), "2%损失" R(c − c × 0.02), "3%利润" R(c + c × 0.03).
struct CostLabels {
    std::string cost;
    std::string loss2; // "2%损失"
    std::string profit3; // "3%利润"
};
CostLabels MakeCostLabels(double cost);

enum class AlertSide {
    Rise, // "涨过": open + open × p %
    Fall, // "跌破": open − open × p %
};

struct PercentagePrice {
    std::string text; // the price for the edit; empty when refused
    std::string error; // the picker's text is not an integer
    bool ok() const { return error.empty(); }
};

// The settings dialog's percentage pickers: the price p percent above (Rise) or below (Fall)
// the day's open. The picker text must be a whole number (blanks around it are ignored).
// Percentage 0 gives the open itself; an open of 0 gives "0".
PercentagePrice PercentageToPrice(double open, std::string_view pickerText, AlertSide side);

} // namespace tolvanik
