#include "DemoDatabase.h"

#include "SimulatedMarket.h"
#include "stocks/WatchList.h"
#include "store/Database.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace tolvanik::sim {

namespace {

std::string cents(double value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

} // namespace

std::string DefaultDemoDatabasePath()
{
    return (std::filesystem::path(ExecutableDirectory()) / "Data" / "Demo.db").string();
}

bool EnsureDemoDatabase(const std::string& path, const SimulatedMarket& market)
{
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
        return false;
    Database db = Database::create(path);
    struct DemoStock {
        const char* code;
        int shares;
    };
    const DemoStock stocks[] = {
        { "sh600519", 100 },
        { "sz000001", 5000 },
        { "sh601318", 1000 },
        { "sz000858", 300 },
        { "sh600036", 2000 },
        { "sz300750", 200 },
        { "sh601398", 10000 },
        { "sz000002", 3000 },
    };
    Transaction tx(db);
    for (const auto& s : stocks) {
        const double base = market.basePrice(s.code);
        StockSettings settings;
        settings.cost = cents(base * 0.97);
        settings.shares = std::to_string(s.shares);
        // A step or two of the walk from the start price (two cents on a 10-yuan bank, about two
        // yuan on the liquor stock): the walk wanders a few tenths of a percent around it, so the
        // marks come and go while one watches.
        const double step = std::max(0.02, std::round(base * 0.0015 * 100.0) / 100.0);
        settings.rise = cents(base + step);
        settings.fall = cents(base - step);
        settings.turnover = std::string(1, '5');
        AddToWatchList(db, s.code, settings);
    }
    tx.commit();
    return true;
}

} // namespace tolvanik::sim
