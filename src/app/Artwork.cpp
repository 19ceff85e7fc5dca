/*
 * Paints the program's pictures in code with QPainter: the splash screen, a multi-size application
 * icon and a small magnifier glyph. The splash and the icon both draw the same fourteen fixed
 * candles through drawCandles, which scales chart units into whatever rectangle it is given. Each
 * picture therefore only chooses the area and how wide the candle bodies are.
 */
#include "app/Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace tolvanik {

namespace {

// One candle of a small made-up price chart: open, close, high, low in chart units.
struct Candle {
    double open, close, high, low;
};

// Every value lies between 38 and 86, inside the 35 to 90 band that drawCandles maps onto the
// area's height. A candle outside that band would be drawn past the area's edges.
constexpr std::array<Candle, 14> kCandles { {
    { 40, 46, 48, 38 },
    { 46, 43, 47, 41 },
    { 43, 50, 52, 42 },
    { 50, 55, 57, 49 },
    { 55, 52, 56, 50 },
    { 52, 58, 60, 51 },
    { 58, 63, 65, 57 },
    { 63, 60, 64, 58 },
    { 60, 66, 68, 59 },
    { 66, 71, 72, 64 },
    { 71, 68, 72, 66 },
    { 68, 74, 76, 67 },
    { 74, 79, 81, 73 },
    { 79, 84, 86, 78 },
} };

// Each candle gets an equal slot of the area's width and is centred in it; bodyRatio is the body's
// width as a share of that slot. Example: an area 76 wide gives a step of 76 / 14 ≈ 5.43, so the
// first wick sits at left + 2.71, and with a ratio of 0.55 its body is about 2.99 wide.
void drawCandles(QPainter& p, const QRectF& area, double bodyRatio)
{
    const double step = area.width() / kCandles.size();
    // Linear map where 35 lands on the bottom edge and 90 on the top, so 62.5 lands halfway up.
    const auto y = [&](double v) { return area.bottom() - (v - 35.0) / 55.0 * area.height(); };
    for (std::size_t i = 0; i < kCandles.size(); ++i) {
        const Candle& c = kCandles[i];
        // Rising candles (close at or above open) are red and falling ones green.
        const bool up = c.close >= c.open;
        const QColor colour = up ? QColor(230, 60, 60) : QColor(40, 200, 90);
        const double cx = area.left() + step * (static_cast<double>(i) + 0.5);
        // The wick pen grows with the slot but never drops below one pixel, so the 16-pixel icon
        // still shows its wicks.
        p.setPen(QPen(colour, std::max(1.0, step * 0.08)));
        p.drawLine(QPointF(cx, y(c.high)), QPointF(cx, y(c.low)));
        const double w = step * bodyRatio;
        // Screen y grows downward, so the body's top is the larger of open and close. Its height
        // is their distance, which is zero when they are equal.
        QRectF body(cx - w / 2, y(std::max(c.open, c.close)), w, std::abs(y(c.open) - y(c.close)));
        p.fillRect(body, colour);
    }
}

// A rounded dark square whose corner radius is 18% of the side, with the candles inset about 12%
// from the left and right. The corners stay see-through because the pixmap is filled transparent
// before painting.
QPixmap iconPixmap(int side)
{
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0.5, 0.5, side - 1, side - 1), side * 0.18, side * 0.18);
    p.fillPath(frame, QColor(22, 40, 74));
    drawCandles(p, QRectF(side * 0.12, side * 0.14, side * 0.76, side * 0.72), 0.55);
    return pm;
}

} // namespace

// The whole pixmap is covered by the gradient fill, so it needs no clearing first. The candles and
// the version line follow the given size, while the title and the two taglines sit at fixed pixel
// offsets from the top-left.
QPixmap SplashPicture(const QSize& size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(16, 30, 60));
    sky.setColorAt(1, QColor(34, 66, 120));
    p.fillRect(pm.rect(), sky);
    p.setPen(QColor(255, 255, 255, 28));
    // Faint horizontal rules every 40 pixels, drawn with alpha 28 of 255 so they stay behind the
    // candles.
    for (int y = 40; y < size.height(); y += 40)
        p.drawLine(0, y, size.width(), y);
    drawCandles(p, QRectF(size.width() * 0.42, size.height() * 0.18, size.width() * 0.52, size.height() * 0.62), 0.6);

    QFont title;
    title.setPixelSize(46);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(34, 70, size.width(), 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tolvanik"));
    QFont sub;
    sub.setPixelSize(17);
    p.setFont(sub);
    p.setPen(QColor(200, 220, 255));
    p.drawText(
        QRect(38, 135, size.width(), 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("桌面看盘 · 价格预警"));
    p.drawText(
        QRect(38, 162, size.width(), 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("抖动提醒 · 一键隐藏"));
    QFont small;
    small.setPixelSize(12);
    p.setFont(small);
    p.setPen(QColor(170, 190, 220));
    p.drawText(QRect(0, size.height() - 34, size.width() - 20, 24), Qt::AlignRight | Qt::AlignVCenter,
        QStringLiteral("V1.0  正在启动……"));
    return pm;
}

// Several sizes let QIcon pick the closest pixmap for each place the icon appears, instead of
// scaling a single picture.
QIcon ApplicationIcon()
{
    QIcon icon;
    for (int side : { 16, 24, 32, 48, 64 })
        icon.addPixmap(iconPixmap(side));
    return icon;
}

// A lens circle in the upper left with a handle toward the lower-right corner, on a transparent
// 16-pixel square.
QIcon SearchGlyph()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 70, 130), 2));
    p.drawEllipse(QRectF(2, 2, 8.5, 8.5));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
    return QIcon(pm);
}

} // namespace tolvanik
