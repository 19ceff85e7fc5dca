#pragma once

#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>
#include <optional>

class QMenu;

namespace tolvanik {

// The tray icon with its menu and balloon notes. Whether the desktop has a tray
// at all is asked through a function, so tests can pretend either way.
class TrayIcon final : public QObject {
    Q_OBJECT

public:
    using Availability = std::function<bool()>;
    struct Balloon {
        QString title;
        QString text;
        int milliseconds = 0;
    };

    // An empty availability asks the desktop.
    TrayIcon(QMenu* menu, Availability availability, QObject* parent = nullptr);
    ~TrayIcon() override;

    bool isAvailable() const;
    // Shown from the first minimise on and then kept until the program ends.
    void showIcon();
    bool isIconShown() const { return m_shown; }
    void hideIcon();
    // An information balloon at the icon; remembered so the window can tell what was shown.
    void showBalloon(const QString& title, const QString& text, int milliseconds);
    const std::optional<Balloon>& lastBalloon() const { return m_lastBalloon; }
    int balloonCount() const { return m_balloonCount; }

    // What a click on the icon does. A left click opens the menu once the double-click time has
    // passed without a second click: opened at once, the menu would take the second click and
    // a double-click could never restore the window.
    void handleActivation(QSystemTrayIcon::ActivationReason reason);
    bool isMenuPending() const { return m_menuDelay.isActive(); }

signals:
    // Double-click on the icon.
    void restoreRequested();

private:
    void ensureIcon();

    QMenu* m_menu;
    Availability m_availability;
    QSystemTrayIcon* m_icon = nullptr;
    QTimer m_menuDelay;
    bool m_shown = false;
    std::optional<Balloon> m_lastBalloon;
    int m_balloonCount = 0;
};

} // namespace tolvanik
