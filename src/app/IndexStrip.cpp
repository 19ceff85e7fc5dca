/*
 * Builds the strip of four index blocks and updates them from refresh entries. Each block is a
 * small grid with caption and value on the first row and three captioned counts on the second. The
 * changing labels are kept in m_blocks, so showEntry only sets texts and never searches for
 * widgets. An entry's position picks its block, clamped into range.
 */
#include "app/IndexStrip.h"

#include "quotes/Refresh.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace tolvanik {

namespace {

// Object names for each block's labels, plus the caption's display text.
struct BlockNames {
    const char* captionName;
    const char* caption;
    const char* value;
    const char* rising;
    const char* falling;
    const char* unchanged;
};

// Row order is block order, so the first row is block 0.
constexpr BlockNames kNames[IndexStrip::kBlocks] = {
    { "cxLabel11", "上证", "cxLabel16", "cxLabel22", "cxLabel24", "cxLabel38" },
    { "cxLabel12", "深证", "cxLabel17", "cxLabel26", "cxLabel28", "cxLabel40" },
    { "cxLabel14", "中小", "cxLabel19", "cxLabel30", "cxLabel32", "cxLabel41" },
    { "cxLabel13", "创业", "cxLabel18", "cxLabel34", "cxLabel36", "cxLabel44" },
};

// An empty name leaves the object name unset. A default (invalid) colour keeps the palette's text
// colour.
QLabel* makeLabel(
    QWidget* parent, const QString& name, const QString& text, const QColor& colour, int pixelSize, bool bold)
{
    auto* label = new QLabel(text, parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    if (colour.isValid()) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, colour);
        label->setPalette(pal);
    }
    return label;
}

} // namespace

IndexStrip::IndexStrip(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("Panel4"));
    setFixedHeight(69);
    setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(18);
    const QColor fuchsia(255, 0, 255), lime(0, 255, 0), blue(0, 0, 255), red(255, 0, 0);
    for (int i = 0; i < kBlocks; ++i) {
        const BlockNames& n = kNames[i];
        auto* box = new QWidget(this);
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(4);
        grid->setVerticalSpacing(2);
        Block& b = m_blocks[static_cast<std::size_t>(i)];
        b.caption = makeLabel(box, n.captionName, QString::fromUtf8(n.caption), {}, 16, true);
        // Placeholder texts shown until the first refresh arrives.
        b.value = makeLabel(box, n.value, QStringLiteral("0.0"), red, 16, true);
        b.rising = makeLabel(box, n.rising, QStringLiteral("0"), fuchsia, 13, true);
        b.falling = makeLabel(box, n.falling, QStringLiteral("0"), lime, 13, true);
        b.unchanged = makeLabel(box, n.unchanged, QStringLiteral("0"), blue, 13, true);
        // The caption spans columns 0–1 and the value columns 2–5, matching the three
        // caption/count pairs on the row below.
        grid->addWidget(b.caption, 0, 0, 1, 2);
        grid->addWidget(b.value, 0, 2, 1, 4);
        // The block index as a suffix keeps the caption labels' object names unique across the
        // four blocks.
        const QString suffix = QString::number(i);
        grid->addWidget(
            makeLabel(box, QStringLiteral("risingCaption") + suffix, QStringLiteral("连涨"), {}, 12, false), 1, 0);
        grid->addWidget(b.rising, 1, 1);
        grid->addWidget(
            makeLabel(box, QStringLiteral("fallingCaption") + suffix, QStringLiteral("连跌"), {}, 12, false), 1, 2);
        grid->addWidget(b.falling, 1, 3);
        grid->addWidget(
            makeLabel(box, QStringLiteral("unchangedCaption") + suffix, QStringLiteral("持平"), {}, 12, false), 1, 4);
        grid->addWidget(b.unchanged, 1, 5);
        // A minimum width keeps the row from shifting as a count grows from one digit to two.
        for (QLabel* count : { b.rising, b.falling, b.unchanged })
            count->setMinimumWidth(24);
        row->addWidget(box);
    }
    row->addStretch();
}

// Negative positions fall into block 0, and 3 and above into block 3. For example, position 7
// overwrites whatever block 3 was showing.
int IndexStrip::blockOf(int position) { return std::clamp(position, 0, kBlocks - 1); }

void IndexStrip::showEntry(const IndexStripEntry& entry)
{
    const Block& b = m_blocks[static_cast<std::size_t>(blockOf(entry.position))];
    // valueText is shown exactly as the entry carries it; no number formatting happens here.
    b.value->setText(QString::fromStdString(entry.valueText));
    b.rising->setText(QString::number(entry.rising));
    b.falling->setText(QString::number(entry.falling));
    b.unchanged->setText(QString::number(entry.unchanged));
}

} // namespace tolvanik
