#pragma once

#include "alerts/AlertQuotePanel.h"

#include <QObject>

#include <string>

namespace tolvanik {

// One "刷新" of the alert editor's quote panel: the quote is fetched on a thread of its own and
// the figures come back to the GUI thread through fetched(); done() follows in every case, then
// the object deletes itself. A receiver that is gone by then simply gets nothing.
class AlertQuoteFetch final : public QObject {
    Q_OBJECT

public:
    AlertQuoteFetch(std::string code, std::string quoteBaseUrl);
    // Connect first, then start.
    void start();

signals:
    void fetched(const tolvanik::AlertQuoteFigures& figures);
    void done();

private:
    std::string m_code;
    std::string m_url;
};

} // namespace tolvanik

Q_DECLARE_METATYPE(tolvanik::AlertQuoteFigures)
