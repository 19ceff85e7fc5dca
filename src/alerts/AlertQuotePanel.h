#pragma once

#include "alerts/AlertPrices.h"
#include "quotes/Fetch.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvanik {

class Database;

// The quote labels of the alert editor's panel "实时行情", as text.
struct AlertQuoteFigures {
    std::string latest; // "最新价"
    std::string changePercent; // "涨幅", with "%"
    std::string change; // "涨跌额"
    std::string open; // "今开盘"
    std::string high; // "最高价"
    std::string low; // "最低价"
    std::string previousClose; // "昨开盘"
    std::string limitUp; // "涨停价"
    std::string limitDown; // "跌停价"
    std::string turnover; // "换手率", with "%"
    std::string volume; // "成交量"
};

// The figures of a quote answer for one code, by field position (4 latest, 5 previous close,
// 6 open, 32 change, 33 change %, 34 high, 35 low, 37 volume, 39 turnover rate, 48 limit-up,
// 49 limit-down). An empty answer gives "0" for the latest price, "%" alone for the change and
// the turnover, and blanks for the rest.
AlertQuoteFigures AlertQuoteFiguresFromAnswer(std::string_view answer);

// "刷新": fetches one quote of the code (blanks around it removed) and reads it as above. Blocks
// on the network: call it off the GUI thread. nullopt when the code is blank (nothing to do).
// The cost labels are not part of it: they keep the values of the last showing.
std::optional<AlertQuoteFigures> RefreshAlertQuote(
    std::string_view code, const std::string& quoteBaseUrl, const HttpClientFactory& makeClient = {});

// What the editor shows when it opens on a watch-list stock: the stored figures of its row
// ("涨幅" and "换手率" with "%", the turnover being the figure entered in the settings dialog)
// and the three cost labels.
struct AlertEditorPanel {
    std::string code;
    std::string name;
    AlertQuoteFigures figures;
    CostLabels costLabels;
};

// nullopt when the watch-list row is gone.
std::optional<AlertEditorPanel> ShowAlertPanel(Database& db, std::int64_t watchListId);

} // namespace tolvanik
