/*
 * A borderless splash window of fixed size that paints one prepared picture and emits painted
 * after its first paint, so start-up goes on once the picture is on screen.
 */
#include "app/SplashScreen.h"

#include "app/Artwork.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace tolvanik {

SplashScreen::SplashScreen(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_picture(SplashPicture(kClientSize))
{
    setObjectName(QStringLiteral("FFlash"));
    setFixedSize(kClientSize);
    // The pixmap covers the whole fixed client area, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SplashScreen::showCentred()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    show();
}

void SplashScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
    // The signal goes out once; later repaints only draw.
    if (!m_paintedOnce) {
        m_paintedOnce = true;
        emit painted();
    }
}

} // namespace tolvanik
