#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;

namespace tolvanik {

// Stands where a browser page would be: the page's address and a button that opens it in the
// user's own web browser, so the program carries no browser engine.
class BrowserTab final : public QWidget {
    Q_OBJECT

public:
    BrowserTab(const QString& objectName, const QString& heading, QWidget* parent = nullptr);
    void navigate(const QUrl& url);
    const QUrl& url() const { return m_url; }
    void openInBrowser();

private:
    QUrl m_url;
    QLabel* m_address;
};

} // namespace tolvanik
