/*
 * Sends addresses to the hook installed by setHook when one is set, and otherwise to
 * QDesktopServices.
 */
#include "app/ExternalLinks.h"

#include <QDesktopServices>

namespace tolvanik {

namespace {

// Function-local static, built on first use and shared by every call.
ExternalLinks::Hook& hook()
{
    static ExternalLinks::Hook h;
    return h;
}

} // namespace

void ExternalLinks::setHook(Hook h) { hook() = std::move(h); }

void ExternalLinks::clearHook() { hook() = nullptr; }

void ExternalLinks::open(const QUrl& url)
{
    if (hook()) {
        hook()(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

} // namespace tolvanik
