/*
 * Builds the table of codes the simulated market knows and derives each code's fixed figures from
 * the seed. The stock list is parsed once from an embedded CSV, with the four indices added on
 * top, and FindSimStock hands out pointers into that process-wide table. BasePriceCents and
 * SharesOf draw from separate hash streams keyed by the seed and the code, so a given seed gives
 * the same opening price and share counts on every run. LimitPercent and StepCents depend only on
 * the code and the price.
 */
#include "SimStocks.h"

#include "SimSupport.h"
#include "store/EmbeddedResources.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tolvanik::sim {
namespace {

// BasePriceCents spreads an index by ±5% around levelCents.
struct IndexInfo {
    const char* code;
    const char* name;
    std::int64_t levelCents; // roughly where the real index has been trading
};

constexpr IndexInfo kIndices[] = {
    { "sh000001", "上证指数", 330000 },
    { "sz399001", "深证成指", 1050000 },
    { "sz399005", "中小100", 650000 },
    { "sz399006", "创业板指", 210000 },
};

struct ReferencePrice {
    const char* code;
    std::int64_t cents; // roughly where the stock has been trading
};

// The demo's watch list and a few others that screenshots and tests show, so the demo looks like
// the market: a 1,400-yuan liquor stock beside 7-yuan banks.
constexpr ReferencePrice kReferencePrices[] = {
    { "sh600519", 145000 }, // 贵州茅台
    { "sz000858", 12500 }, // 五粮液
    { "sh601318", 5500 }, // 中国平安
    { "sh600036", 4100 }, // 招商银行
    { "sz000001", 1150 }, // 平安银行
    { "sz300750", 26000 }, // 宁德时代
    { "sh601398", 720 }, // 工商银行
    { "sz000002", 680 }, // 万科A
    { "sh600000", 1180 }, // 浦发银行
    { "sz000651", 4000 }, // 格力电器
};

// Consumes one comma-separated field from the front of line. With no comma left, the whole rest is
// returned and line becomes empty, so further calls give empty fields.
std::string_view NextField(std::string_view& line)
{
    const auto comma = line.find(',');
    std::string_view field = line.substr(0, comma);
    line = comma == std::string_view::npos ? std::string_view {} : line.substr(comma + 1);
    return field;
}

std::unordered_map<std::string, SimStock> LoadStocks()
{
    std::unordered_map<std::string, SimStock> stocks;
    std::string_view csv = embedded::kStockBasicCsv;
    // Drops a UTF-8 byte-order mark so it does not stick to the first header field.
    if (csv.starts_with("\xEF\xBB\xBF")) {
        csv.remove_prefix(3);
    }
    bool header = true;
    while (!csv.empty()) {
        const auto end = csv.find('\n');
        std::string_view line = csv.substr(0, end);
        csv = end == std::string_view::npos ? std::string_view {} : csv.substr(end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // The first line is the header; blank lines are skipped.
        if (header || line.empty()) {
            header = false;
            continue;
        }
        // Only the first three columns are read; later ones are ignored.
        const std::string_view tsCode = NextField(line);
        const std::string_view symbol = NextField(line);
        const std::string_view name = NextField(line);
        SimStock stock;
        if (tsCode.ends_with(".SH")) {
            stock.code = "sh";
            stock.marketId = "1";
        } else if (tsCode.ends_with(".SZ")) {
            stock.code = "sz";
            stock.marketId = "51";
        } else if (tsCode.ends_with(".BJ")) {
            stock.code = "bj";
            stock.marketId = "62";
        } else {
            // Rows with any other exchange suffix are left out, so FindSimStock returns nullptr
            // for them.
            continue;
        }
        // A row "600000.SH,600000,…" becomes code "sh600000" with market id "1".
        stock.code += symbol;
        stock.gbkName = Gbk(name);
        stock.volumeInShares = stock.code.starts_with("sh688") || stock.code.starts_with("sh689");
        // emplace keeps the first row when a code repeats.
        stocks.emplace(stock.code, std::move(stock));
    }
    for (const IndexInfo& info : kIndices) {
        SimStock index;
        index.code = info.code;
        index.gbkName = Gbk(info.name);
        index.marketId = index.code.starts_with("sh") ? "1" : "51";
        index.isIndex = true;
        // operator[] overwrites, so an index entry replaces any CSV row that has the same code.
        stocks[index.code] = std::move(index);
    }
    return stocks;
}

} // namespace

const SimStock* FindSimStock(std::string_view code)
{
    // Built once per process; every market shares it read-only.
    static const std::unordered_map<std::string, SimStock> stocks = LoadStocks();
    const auto it = stocks.find(std::string(code));
    return it == stocks.end() ? nullptr : &it->second;
}

std::int64_t BasePriceCents(std::uint64_t seed, const SimStock& stock)
{
    // Purpose 1 keeps this draw apart from the share-count draws (purpose 2) made from the same
    // seed and code.
    const double u = UnitInterval(Hash4(seed, HashText(stock.code), 1, 0));
    if (stock.isIndex) {
        for (const IndexInfo& info : kIndices) {
            if (stock.code == info.code) {
                // The index level gets a factor from 0.95 to 1.05: level 330000 with u = 0.5 gives
                // 330000.
                return std::llround(static_cast<double>(info.levelCents) * (0.95 + 0.1 * u));
            }
        }
    }
    for (const ReferencePrice& reference : kReferencePrices) {
        if (stock.code == reference.code) {
            // Reference stocks stay within ±2% of their listed price.
            return std::llround(static_cast<double>(reference.cents) * (0.98 + 0.04 * u));
        }
    }
    // Log-uniform between 3 and 80 yuan: cheap stocks are more common than dear ones.
    return std::llround(300.0 * std::exp(u * std::log(80.0 / 3.0)));
}

std::int64_t LimitPercent(const SimStock& stock)
{
    // Indices are checked first, so the code prefixes below never apply to them.
    if (stock.isIndex) {
        return 10;
    }
    const std::string_view code = stock.code;
    if (code.starts_with("sz300") || code.starts_with("sz301") || code.starts_with("sh688")
        || code.starts_with("sh689")) {
        return 20;
    }
    return code.starts_with("bj") ? 30 : 10;
}

std::int64_t StepCents(std::int64_t priceCents, double draw)
{
    // Draw 0 gives 1 basis point and a draw near 1 gives nearly 5. A 10000-cent price with draw
    // 0.5 steps 3 cents. A 300-cent price with draw 0 rounds to 0 and is raised to 1.
    const double basisPoints = 1.0 + 4.0 * draw;
    return std::max<std::int64_t>(1, std::llround(static_cast<double>(priceCents) * basisPoints / 10'000.0));
}

ShareCounts SharesOf(std::uint64_t seed, const SimStock& stock)
{
    const std::uint64_t key = HashText(stock.code);
    const double u = UnitInterval(Hash4(seed, key, 2, 0));
    const double v = UnitInterval(Hash4(seed, key, 2, 1));
    ShareCounts shares;
    if (stock.isIndex) {
        // An index gets about 3.2 to 4.8 trillion tradable shares, with a total 10-30% higher.
        shares.tradable = std::llround(4e12 * (0.8 + 0.4 * u));
        shares.total = std::llround(static_cast<double>(shares.tradable) * (1.1 + 0.2 * v));
        return shares;
    }
    // The total is 10^8 to 10^10 shares, rounded to hundreds (u = 0.5 gives 10^9). Tradable is
    // 50-100% of the total, also in hundreds, so v = 0 with that total gives 5×10^8.
    shares.total = std::llround(std::pow(10.0, 8.0 + 2.0 * u) / 100.0) * 100;
    shares.tradable = std::llround(static_cast<double>(shares.total) * (0.5 + 0.5 * v) / 100.0) * 100;
    return shares;
}

} // namespace tolvanik::sim
