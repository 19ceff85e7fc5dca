#pragma once

#include <QString>

#include <functional>

namespace tolvanik {

// The watch-list stock a history command works on; empty code when the list is empty.
struct SelectedStock {
    QString code;
    QString name;
};
using SelectedStockSource = std::function<SelectedStock()>;

} // namespace tolvanik
