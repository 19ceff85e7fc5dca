/*
 * Provides a frameless splash window of fixed size that paints a prepared picture and can centre
 * itself on the primary screen. It emits painted once, after its first paint, so callers can wait
 * until it is on screen.
 */
#include "app/UFlash.h"

#include "app/Artwork.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace tolvanik {

TFFlash::TFFlash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_picture(SplashPicture(kClientSize))
{
    setObjectName(QStringLiteral("FFlash"));
    setFixedSize(kClientSize);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TFFlash::showCentred()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    show();
}

void TFFlash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
    if (!m_paintedOnce) {
        m_paintedOnce = true;
        emit painted();
    }
}

} // namespace tolvanik
