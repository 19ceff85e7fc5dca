/*
 * Works out suggested alert thresholds. It starts from the watch-list figures of a stock and the
 * planned prices of the alert record. Each value is formed in long double and rounded to
 * hundredths through `RoundToHundredths`. `ReadSuggestionInputs` supplies the watch-list part from
 * t_ss by code, and the caller adds the planned prices before calling `SuggestAlertValues`.
 */
#include "alerts/AlertSuggestion.h"

#include "alerts/AlertPrices.h"
#include "store/Database.h"

namespace tolvanik {

namespace {

// The constants are extended-precision literals, the sums formed in extended precision and
// handed to R() as doubles, as the rounding has always been done.
double rounded(long double x) { return RoundToHundredths(static_cast<double>(x)); }

} // namespace

std::vector<SuggestedValue> SuggestAlertValues(const SuggestionInputs& in)
{
    // When the source is 0 or negative, 0.0 is returned and `make` is not called. For example, an
    // open of 10 gives zgkpj 10.3 and dpkpj 9.7, while an open of 0 gives 0 for both.
    auto whenPositive
        = [](double source, auto make) { return source > 0 ? make(static_cast<long double>(source)) : 0.0; };
    const double k = in.open;
    // z is in percentage points and is offset by a whole point. For example, z = 2.5 gives zgkpjzf
    // 3.5 and dpkpjzf 1.5, and z = 0.5 gives a dpkpjzf of −0.5.
    const double z = in.changePercent;
    const double c = in.cost;
    // The list order is the order in which the targets are set. Each entry pairs a t_yj column
    // with its value.
    return {
        { "zgkpj", whenPositive(k, [](long double v) { return rounded(v + v * 0.03L); }) },
        // A price below the open: the old suggestion repeated the value above it.
        { "dpkpj", whenPositive(k, [](long double v) { return rounded(v - v * 0.03L); }) },
        { "zgkpjzf", whenPositive(z, [](long double v) { return rounded(v + 1); }) },
        { "dpkpjzf", whenPositive(z, [](long double v) { return rounded(v - 1); }) },
        { "zgcbj", whenPositive(c, [](long double v) { return rounded(v + v * 0.03L); }) },
        { "dpcbj", whenPositive(c, [](long double v) { return rounded(v - v * 0.02L); }) },
        { "zjzdj", whenPositive(in.low, [](long double v) { return rounded(v + 0.15L); }) },
        { "zjzgj", whenPositive(in.limitUp, [](long double v) { return rounded(v + 0.15L); }) },
        { "dtjce", whenPositive(in.limitDown, [](long double v) { return rounded(v + 0.15L); }) },
        { "mcjce", whenPositive(in.plannedSell, [](long double v) { return rounded(v + 0.15L); }) },
        { "mrjce", whenPositive(in.plannedBuy, [](long double v) { return rounded(v + 0.15L); }) },
    };
}

std::optional<SuggestionInputs> ReadSuggestionInputs(Database& db, std::string_view code)
{
    // The row is looked up by code, not by id, and only the first matching row is read.
    auto st = db.prepare("SELECT kpj, zdf, cbj, zdj, ztj, dtj FROM t_ss WHERE code = ?1");
    st.bind(1, code);
    if (!st.step())
        return std::nullopt;
    SuggestionInputs in;
    // A NULL column becomes 0, so `whenPositive` later turns the targets that depend on it into 0.
    in.open = st.optionalReal(0).value_or(0.0);
    in.changePercent = st.optionalReal(1).value_or(0.0);
    in.cost = st.optionalReal(2).value_or(0.0);
    in.low = st.optionalReal(3).value_or(0.0);
    in.limitUp = st.optionalReal(4).value_or(0.0);
    in.limitDown = st.optionalReal(5).value_or(0.0);
    return in;
}

} // namespace tolvanik
