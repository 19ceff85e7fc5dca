// A whole watch-list refresh on an in-memory database against an answer made of the input: the
// tick ends well, and every price written comes from a line for its own stock (named in front,
// named by field 3, or, with field 3 empty, at that stock's position), within the plausible range.
#include "quotes/Fetch.h"
#include "quotes/QuoteRecord.h"
#include "quotes/QuoteSource.h"
#include "quotes/Refresh.h"
#include "store/Database.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tolvanik;

namespace {

// The codes of the watch list; sh000001 and sz000001 share their digits on purpose.
const std::vector<std::string> kCodes = { "sh600000", "sz000001", "sh000001", "sz000002" };

class BodySource final : public QuoteSource {
public:
    std::string body;
    QuoteAnswer fetchQuotes(const std::string&) override { return { DecodeBody(body, true), {} }; }
};

bool lineMayCarry(std::string_view line, const std::string& code, double price)
{
    FieldSplitter fields(line, '~');
    if (fields.count() < QuoteField::Price)
        return false;
    const std::string_view named = NamedCode(line);
    const std::string_view digits = fields.field(QuoteField::Code);
    const bool forCode = !named.empty() ? named == code : (digits.empty() || digits == code.substr(2));
    if (!forCode)
        return false;
    std::string_view priceText = fields.field(QuoteField::Price);
    const auto value = ParseNumber(priceText.empty() ? "0" : priceText);
    return value && *value == price;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Database db = [] {
        Database d = Database::createInMemory();
        for (const auto& code : kCodes) {
            auto st = d.prepare("INSERT INTO t_ss(code, name, cbj, cygf, jg, dp) VALUES(?1, 'x', 10, 100, 11, 9)");
            st.bind(1, code).execute();
        }
        return d;
    }();
    db.exec("UPDATE t_ss SET zxj = NULL");
    BodySource quotes;
    quotes.body.assign(reinterpret_cast<const char*>(data), size);
    StreakBook streaks;
    WatchListRefreshResult result = RefreshWatchList(db, quotes, streaks);

    const std::string text = DecodeBody(quotes.body, true);
    const auto lines = SplitQuoteLines(text);
    int written = 0;
    auto st = db.prepare("SELECT code, zxj FROM t_ss WHERE zxj IS NOT NULL");
    while (st.step()) {
        ++written;
        const std::string code = st.text(0);
        const double price = st.real(1);
        if (!std::isfinite(price) || price < 0 || price > kMaxPlausiblePrice)
            std::abort();
        bool found = false;
        for (std::string_view line : lines)
            found = found || lineMayCarry(line, code, price);
        if (!found)
            std::abort();
    }
    if (written != result.rowsWritten)
        std::abort();
    return 0;
}
