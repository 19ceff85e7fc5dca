/*
 * Wraps a QSystemTrayIcon that is created lazily, on the first showIcon when the desktop really
 * has a tray. The shown state, the last balloon and the balloon count are kept even when the tray
 * is only pretended. Clicks go through handleActivation: a left click starts a one-shot timer that
 * opens the menu at the cursor, and a double-click cancels it and asks for a restore.
 */
#include "app/TrayIcon.h"

#include "app/Artwork.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>

namespace tolvanik {

TrayIcon::TrayIcon(QMenu* menu, Availability availability, QObject* parent)
    : QObject(parent)
    , m_menu(menu)
    , m_availability(std::move(availability))
{
    setObjectName(QStringLiteral("CoolTrayIcon1"));
    m_menuDelay.setSingleShot(true);
    connect(&m_menuDelay, &QTimer::timeout, this, [this] {
        if (m_menu)
            m_menu->popup(QCursor::pos()); // the left button opens the same menu as the right one
    });
}

TrayIcon::~TrayIcon() { hideIcon(); }

bool TrayIcon::isAvailable() const
{
    return m_availability ? m_availability() : QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::ensureIcon()
{
    if (m_icon)
        return;
    m_icon = new QSystemTrayIcon(ApplicationIcon(), this);
    m_icon->setToolTip(QStringLiteral("Tolvanik"));
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::handleActivation);
}

void TrayIcon::handleActivation(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick) {
        m_menuDelay.stop();
        if (m_menu)
            m_menu->hide();
        emit restoreRequested();
    } else if (reason == QSystemTrayIcon::Trigger && m_menu && !m_menuDelay.isActive()) {
        // The delay is the platform's double-click time, for example 400 ms. A Trigger while it
        // runs is ignored, so the timer is not restarted.
        m_menuDelay.start(QApplication::doubleClickInterval());
    }
}

void TrayIcon::showIcon()
{
    // The availability function decides, so a pretended tray still sets m_shown.
    if (m_shown || !isAvailable())
        return;
    // A tray that is only pretended (tests) keeps the state without a real icon.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        ensureIcon();
        m_icon->show();
    }
    m_shown = true;
}

void TrayIcon::hideIcon()
{
    if (m_icon)
        m_icon->hide();
    m_shown = false;
}

void TrayIcon::showBalloon(const QString& title, const QString& text, int milliseconds)
{
    // Recorded and counted before the checks, so a balloon that cannot be shown is still
    // remembered.
    m_lastBalloon = Balloon { title, text, milliseconds };
    ++m_balloonCount;
    if (m_icon && m_shown && QSystemTrayIcon::supportsMessages())
        m_icon->showMessage(title, text, QSystemTrayIcon::Information, milliseconds);
}

} // namespace tolvanik
