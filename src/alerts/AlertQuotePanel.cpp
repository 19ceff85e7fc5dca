/*
 * Fills the alert editor's quote panel in one of two ways. One is a fetched quote answer, split on
 * '~' and read by field position. The other is the stored watch-list row of t_ss, whose cbj column
 * also gives the three cost labels. The refresh path trims the code, escapes it into the request
 * path, fetches the answer and parses it.
 */
#include "alerts/AlertQuotePanel.h"

#include "quotes/FieldExtraction.h"
#include "quotes/QuoteRecord.h"
#include "stocks/SettingValue.h"
#include "store/Database.h"
#include "store/Number.h"

namespace tolvanik {

namespace {

// The code goes into the request's path: anything but letters, digits and ".-_" is escaped.
std::string escapeCode(std::string_view code)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : code) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.'
            || c == '-' || c == '_';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // Each byte that is not plain becomes '%' followed by two upper-case hex digits, high
            // nibble first. For example, a space (0x20) becomes "%20".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace

AlertQuoteFigures AlertQuoteFiguresFromAnswer(std::string_view answer)
{
    FieldSplitter fields(answer, '~', QuoteField::LastRead);
    auto f = [&](int n) { return std::string(fields.field(n)); };
    AlertQuoteFigures q;
    q.latest = f(QuoteField::Price);
    // An empty price field is shown as "0" so the latest-price label is never blank.
    if (q.latest.empty())
        q.latest = "0";
    q.previousClose = f(QuoteField::PreviousClose);
    q.open = f(QuoteField::Open);
    q.change = f(QuoteField::Change);
    // The "%" is appended even when the field is empty, so a missing figure shows as "%" alone.
    q.changePercent = f(QuoteField::ChangePercent) + "%";
    q.high = f(QuoteField::High);
    q.low = f(QuoteField::Low);
    q.turnover = f(QuoteField::TurnoverRate) + "%";
    q.limitUp = f(QuoteField::LimitUp);
    q.limitDown = f(QuoteField::LimitDown);
    q.volume = f(QuoteField::Volume);
    return q;
}

std::optional<AlertQuoteFigures> RefreshAlertQuote(
    std::string_view code, const std::string& quoteBaseUrl, const HttpClientFactory& makeClient)
{
    code = TrimBlanks(code);
    if (code.empty())
        return std::nullopt;
    // The request URL is the base followed by "/q=" and the escaped code. For example, "sh 600036"
    // becomes "…/q=sh%20600036".
    return AlertQuoteFiguresFromAnswer(FetchTextRaw(quoteBaseUrl + "/q=" + escapeCode(code), makeClient));
}

std::optional<AlertEditorPanel> ShowAlertPanel(Database& db, std::int64_t watchListId)
{
    // The column order fixes the indexes read below, from 0 for code to 13 for cbj.
    auto st = db.prepare("SELECT code, name, zxj, zdf, zde, kpj, zgj, zdj, zspj, ztj, dtj, hsl, cjl, cbj"
                         " FROM t_ss WHERE id = ?1");
    st.bind(1, watchListId);
    // When no row has this id, the editor gets no panel at all.
    if (!st.step())
        return std::nullopt;
    AlertEditorPanel p;
    p.code = st.text(0);
    p.name = st.text(1);
    AlertQuoteFigures& q = p.figures;
    q.latest = StoredValueText(st, 2);
    q.changePercent = StoredValueText(st, 3) + "%";
    q.change = StoredValueText(st, 4);
    q.open = StoredValueText(st, 5);
    q.high = StoredValueText(st, 6);
    q.low = StoredValueText(st, 7);
    q.previousClose = StoredValueText(st, 8);
    q.limitUp = StoredValueText(st, 9);
    q.limitDown = StoredValueText(st, 10);
    q.turnover = StoredValueText(st, 11) + "%";
    q.volume = StoredValueText(st, 12);
    // A NULL cbj counts as a cost of 0, so all three cost labels then show R(0).
    p.costLabels = MakeCostLabels(st.optionalReal(13).value_or(0.0));
    return p;
}

} // namespace tolvanik
