/*
 * The look shared by the see-through desktop windows: fixed colours for price tones, markers and
 * titles, an icon painted in code at any size, the setup that turns a DataGrid into a frameless
 * transparent grid, and a helper that pads a column list with hidden fields. The functions share
 * no state. MakeSeeThroughGrid styles a grid that already exists, and WithHiddenFields builds the
 * column list that is then passed to the grid's setDataset.
 */
#include "desktop/gui/DesktopLook.h"

#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tolvanik {

QColor ToneColor(PriceTone tone)
{
    // There is no default branch, so Flat and any value outside the enum both fall through to
    // black.
    switch (tone) {
    case PriceTone::Down:
        return QColor(0x00, 0x00, 0xFF);
    case PriceTone::Up:
        return QColor(0xFF, 0x00, 0x00);
    case PriceTone::Flat:
        break;
    }
    return QColor(0x00, 0x00, 0x00);
}

QColor MarkerColor(MarkerTone tone)
{
    // RowColour, and any value not listed, returns a default-constructed QColor, which is invalid;
    // an invalid colour is the sign to keep the row's own colour.
    switch (tone) {
    case MarkerTone::Red:
        return QColor(0xFF, 0x00, 0x00);
    case MarkerTone::Lime:
        return QColor(0x00, 0xFF, 0x00);
    case MarkerTone::RowColour:
        break;
    }
    return {};
}

QColor TitleMaroon() { return QColor(0x80, 0x00, 0x00); }

QPixmap DesktopIconPixmap(int side)
{
    // The fill gives the corners outside the rounded face a defined transparent value.
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    // The face is inset by one pixel so that the 1-pixel antialiased outline is not cut off at the
    // pixmap edge.
    const QRectF face(1, 1, s - 2, s - 2);
    QLinearGradient fill(face.topLeft(), face.bottomLeft());
    fill.setColorAt(0, QColor(0xEF, 0x53, 0x50));
    fill.setColorAt(1, QColor(0xB7, 0x1C, 0x1C));
    p.setPen(QPen(QColor(0x7F, 0x00, 0x00), 1));
    p.setBrush(fill);
    // The corner radius is 22% of the side, about 7 px for a side of 32.
    p.drawRoundedRect(face, s * 0.22, s * 0.22);

    // A rising price line with an arrow head: the program's business at a glance.
    QPen line(Qt::white, s / 11.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    // Every point is a fraction of the side, so the drawing scales with any requested size.
    const QPolygonF trend { { s * 0.18, s * 0.74 }, { s * 0.40, s * 0.50 }, { s * 0.55, s * 0.62 },
        { s * 0.78, s * 0.32 } };
    p.drawPolyline(trend);
    // A filled triangle near the polyline's last point forms the arrow head; it is drawn with no
    // pen so its edges stay sharp.
    QPainterPath head;
    head.moveTo(s * 0.84, s * 0.22);
    head.lineTo(s * 0.84, s * 0.44);
    head.lineTo(s * 0.64, s * 0.28);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(head);
    return pixmap;
}

void MakeSeeThroughGrid(DataGrid& grid, int fontPixels, const QColor& titleColor)
{
    QTableView* view = grid.view();
    // Minimum sizes are zeroed so that the host window can shrink to the icon size.
    grid.setMinimumSize(0, 0);
    view->setMinimumSize(0, 0);
    view->setFrameShape(QFrame::NoFrame);
    view->setShowGrid(false);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no viewport fill, the window's translucent background shows between the cells.
    view->viewport()->setAutoFillBackground(false);
    QFont font = view->font();
    font.setPixelSize(fontPixels);
    // Whole pixels only: the window is shaped to what it draws, and a half-covered edge pixel
    // would show the window's own background (black without a compositor) instead of the desktop.
    font.setStyleStrategy(QFont::NoAntialias);
    view->setFont(font);
    view->horizontalHeader()->setFont(font);
    view->verticalHeader()->setFont(font);
    // Integer arithmetic: 16 px gives rows 22 px tall and a header 24 px tall.
    const int rowHeight = fontPixels * 11 / 8;
    view->verticalHeader()->setMinimumSectionSize(rowHeight);
    view->verticalHeader()->setDefaultSectionSize(rowHeight);
    view->horizontalHeader()->setFixedHeight(rowHeight + 2);
    // The narrow marker column is narrower than a bold title would ask for.
    view->horizontalHeader()->setMinimumSectionSize(1);
    // %1 becomes the colour as #rrggbb and %2 the pixel size, so the titles match the cell font.
    view->setStyleSheet(QStringLiteral("QTableView { background: transparent; border: none; }"
                                       "QHeaderView { background: transparent; border: none; }"
                                       "QHeaderView::section { background: transparent; border: none; padding: 0px;"
                                       " color: %1; font-weight: bold; font-size: %2px; }"
                                       "QTableCornerButton::section { background: transparent; border: none; }")
                            .arg(titleColor.name())
                            .arg(fontPixels));
}

std::vector<GridColumn> WithHiddenFields(std::vector<GridColumn> columns, const QStringList& tableFields)
{
    // Fields already among the columns are skipped. Each remaining table field is appended in
    // table order, with width 0, hidden, and with its field name as its title.
    QStringList shown;
    for (const auto& c : columns)
        shown << c.field;
    for (const QString& field : tableFields) {
        if (shown.contains(field))
            continue;
        GridColumn hidden;
        hidden.field = field;
        hidden.title = field;
        hidden.width = 0;
        hidden.visible = false;
        columns.push_back(hidden);
    }
    return columns;
}

} // namespace tolvanik
