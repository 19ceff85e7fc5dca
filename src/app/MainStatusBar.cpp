/*
 * Builds a fixed-height status bar of three sunken label panels: two fixed-width slogans and a
 * third panel that stretches. setNote replaces the third panel's text.
 */
#include "app/MainStatusBar.h"

#include <QLabel>

namespace tolvanik {

MainStatusBar::MainStatusBar(QWidget* parent)
    : QStatusBar(parent)
{
    setObjectName(QStringLiteral("dxStatusBar1"));
    setFixedHeight(20);
    setSizeGripEnabled(false);
    const struct {
        const char* text;
        int width;
        QColor colour;
    } panels[] = {
        { "白领 公务员 上班一族的桌面看盘工具", 360, QColor(0, 0, 255) },
        { "一键隐藏 · 价格预警 · 抖动提醒 · 绿色免安装", 400, QColor(128, 0, 0) },
        { "", 0, QColor() },
    };
    // A width of 0 makes the panel take the leftover space with stretch 1; the others keep their
    // fixed widths.
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromUtf8(panels[i].text), this);
        label->setObjectName(QStringLiteral("dxStatusBar1Panel%1").arg(i + 1));
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        QFont f = label->font();
        f.setPixelSize(11);
        label->setFont(f);
        // The default QColor is invalid, so the third panel keeps the palette's text colour.
        if (panels[i].colour.isValid()) {
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, panels[i].colour);
            label->setPalette(pal);
        }
        if (panels[i].width > 0) {
            label->setFixedWidth(panels[i].width);
            addWidget(label);
        } else {
            addWidget(label, 1);
        }
        m_panels[static_cast<std::size_t>(i)] = label;
    }
}

// at() throws std::out_of_range for any panel outside 0 to 2.
QString MainStatusBar::panelText(int panel) const { return m_panels.at(static_cast<std::size_t>(panel))->text(); }

// Each note replaces the previous one, and nothing is queued.
void MainStatusBar::setNote(const QString& text) { m_panels[2]->setText(text); }

} // namespace tolvanik
