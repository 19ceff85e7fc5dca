/*
 * Saves PNG pictures of the desktop monitor and floating grid by switching the monitor through its
 * modes, grabbing each window and painting it over a background. The entry point records the
 * monitor's geometry, mode and panel visibility, takes the shots, then puts those back.
 */
#include "desktop/gui/DesktopScreenshots.h"

#include "desktop/gui/ContentMask.h"
#include "desktop/gui/DesktopMonitor.h"
#include "desktop/gui/FloatingQuoteGrid.h"

#include <QDir>
#include <QImage>
#include <QLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace tolvanik {

namespace {

bool saveOnBackdrop(QWidget& window, const QString& path)
{
    // Applies the size change from the preceding mode switch now, so the grab does not show the
    // old layout.
    if (window.layout())
        window.layout()->activate();
    const QPixmap shot = ContentMask::grabShaped(window);
    QImage image(shot.size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(shot.devicePixelRatio());
    // The backdrop is painted first, so transparent pixels of the shot show this colour.
    image.fill(QColor(0xE8, 0xEC, 0xF1));
    QPainter painter(&image);
    painter.drawPixmap(0, 0, shot);
    painter.end();
    return image.save(path, "PNG");
}

// The window as it sits on a desktop: near the top right corner of a wallpaper, which shows
// through wherever the window is see-through.
bool saveOnWallpaper(QWidget& window, const QString& path)
{
    if (window.layout())
        window.layout()->activate();
    const QPixmap shot = window.grab();
    // A 240 × 260 shot gives a 480 × 320 picture with the window 20 pixels from the top and right
    // edges.
    const QSize size(shot.width() + 240, shot.height() + 60);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(0x3A, 0x6E, 0xA5));
    sky.setColorAt(0.6, QColor(0x8F, 0xB8, 0xDE));
    sky.setColorAt(1, QColor(0xD9, 0xE6, 0xF2));
    painter.fillRect(image.rect(), sky);
    painter.drawPixmap(size.width() - shot.width() - 20, 20, shot);
    painter.end();
    return image.save(path, "PNG");
}

} // namespace

QStringList SaveDesktopScreenshots(DesktopMonitor& monitor, FloatingQuoteGrid& grid, const QString& dir)
{
    QDir().mkpath(dir);
    const QDir folder(dir);
    QStringList written;
    const auto save = [&](QWidget& window, const char* name) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        // Only files that saved are listed.
        if (saveOnBackdrop(window, path))
            written << path;
    };

    const QRect monitorGeometry = monitor.geometry();
    const bool compact = monitor.isCompactMode();
    // Visibility is read from the stocks panel alone and restored on both panels below.
    const bool panelsShown = !monitor.stocksPanel()->isHidden();

    monitor.setCompactMode(true);
    monitor.showExpanded();
    save(monitor, "desktop-monitor-expanded.png");
    monitor.showCollapsed();
    save(monitor, "desktop-monitor-collapsed.png");
    monitor.showExpanded();
    // Full mode is set after expanding, so the full and wallpaper shots show the grids.
    monitor.setCompactMode(false);
    save(monitor, "desktop-monitor-full.png");
    if (const QString path = folder.filePath(QStringLiteral("desktop-monitor-on-desktop.png"));
        saveOnWallpaper(monitor, path))
        written << path;
    save(grid, "floating-grid.png");

    monitor.setCompactMode(compact);
    monitor.stocksPanel()->setVisible(panelsShown);
    monitor.indicesPanel()->setVisible(panelsShown);
    // Geometry goes last so the sizes set by the mode changes do not stay.
    monitor.setGeometry(monitorGeometry);
    return written;
}

} // namespace tolvanik
