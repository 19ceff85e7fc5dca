/*
 * Stands in for a web page with a bold heading, a selectable address label and a button. navigate
 * stores the address and shows it, and the button hands the stored address to ExternalLinks.
 */
#include "app/BrowserTab.h"

#include "app/ExternalLinks.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvanik {

BrowserTab::BrowserTab(const QString& objectName, const QString& heading, QWidget* parent)
    : QWidget(parent)
    , m_address(new QLabel(this))
{
    setObjectName(objectName);
    auto* title = new QLabel(heading, this);
    QFont f = title->font();
    f.setPixelSize(16);
    f.setBold(true);
    title->setFont(f);
    // Child names derive from the tab's own object name, so two tabs in one window keep distinct
    // names.
    m_address->setObjectName(objectName + QStringLiteral("Address"));
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* open = new QPushButton(QStringLiteral("在浏览器中打开"), this);
    open->setObjectName(objectName + QStringLiteral("Open"));
    connect(open, &QPushButton::clicked, this, &BrowserTab::openInBrowser);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(m_address);
    layout->addWidget(open, 0, Qt::AlignLeft);
    layout->addStretch();
}

void BrowserTab::navigate(const QUrl& url)
{
    m_url = url;
    m_address->setText(QStringLiteral("网址：") + url.toString());
}

void BrowserTab::openInBrowser()
{
    // Before any navigate, or after one with an invalid address, the button does nothing.
    if (m_url.isValid())
        ExternalLinks::open(m_url);
}

} // namespace tolvanik
