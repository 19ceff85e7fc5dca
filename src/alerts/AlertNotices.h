#pragma once

#include "quotes/Refresh.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace tolvanik {

struct AlertNotice {
    std::string code;
    std::string text; // "招商银行 涨过 41.00，现价 41.26"
};

// "招商银行 涨过 41.00，现价 41.26" or "… 跌破 …"; the code stands in for a missing name.
std::string AlertNoticeText(const RowAlert& alert);

// Tells which alert marks appeared in a tick, so that a mark is announced once when it appears
// and not on every tick while it stays. A row that this tick did not write (its line was
// missing) keeps what it had; a mark that went away may be announced again when it returns.
class AlertNotices final {
public:
    std::vector<AlertNotice> update(const std::vector<RowAlert>& rows);
    void clear() { m_marks.clear(); }

private:
    std::unordered_map<std::string, AlertKind> m_marks;
};

} // namespace tolvanik
