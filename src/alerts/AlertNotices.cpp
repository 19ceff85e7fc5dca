/*
 * Builds the text of alert notices and decides which ones to show. `AlertNotices` remembers, for
 * each code, the kind of the last mark it saw, so a mark is reported only when it differs from
 * what that code showed before.
 */
#include "alerts/AlertNotices.h"

#include <cstdio>

namespace tolvanik {
namespace {

std::string Price(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

} // namespace

std::string AlertNoticeText(const RowAlert& alert)
{
    const std::string& who = alert.name.empty() ? alert.code : alert.name;
    const char* what = alert.kind == AlertKind::Fall ? " 跌破 " : " 涨过 ";
    return who + what + Price(alert.alertPrice) + "，现价 " + Price(alert.price);
}

std::vector<AlertNotice> AlertNotices::update(const std::vector<RowAlert>& rows)
{
    std::vector<AlertNotice> notices;
    for (const RowAlert& row : rows) {
        // A code seen for the first time gets a value-initialized entry, which is then compared
        // like any other.
        AlertKind& shown = m_marks[row.code];
        // For example, a Rise that follows a Rise gives nothing, while a Rise after a Fall is
        // announced.
        if (row.kind != AlertKind::None && row.kind != shown)
            notices.push_back({ row.code, AlertNoticeText(row) });
        // A None is stored too, so a mark that returns later is announced again.
        shown = row.kind;
    }
    return notices;
}

} // namespace tolvanik
