#include "alerts/gui/AlertQuoteFetch.h"

#include <QThread>

#include <exception>

namespace tolvanik {

AlertQuoteFetch::AlertQuoteFetch(std::string code, std::string quoteBaseUrl)
    : m_code(std::move(code))
    , m_url(std::move(quoteBaseUrl))
{
    qRegisterMetaType<AlertQuoteFigures>();
}

void AlertQuoteFetch::start()
{
    QThread* thread = QThread::create([this] {
        try {
            if (auto figures = RefreshAlertQuote(m_code, m_url))
                emit fetched(*figures);
        } catch (const std::exception&) {
            // Nothing to show: the panel keeps what it had.
        }
    });
    // Both are deleted on the GUI thread once the fetch is over, after fetched() has been delivered.
    connect(thread, &QThread::finished, this, &AlertQuoteFetch::done);
    connect(thread, &QThread::finished, this, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace tolvanik
