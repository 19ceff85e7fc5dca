/*
 * Builds a fixed-size, stay-on-top, application-modal about dialog with the application icon, rich
 * text and a close button that accepts the dialog. showModal() centres it on the primary screen's
 * available area and shows it without a nested event loop.
 */
#include "app/AboutBox.h"

#include "app/Artwork.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tolvanik {

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Fabout"));
    setWindowTitle(QStringLiteral("关于我们"));
    // Application modality blocks the other windows even though the box is opened with show(), not
    // exec().
    setWindowModality(Qt::ApplicationModal);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setPixmap(ApplicationIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);

    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("Label1"));
    text->setTextFormat(Qt::RichText);
    text->setText(QStringLiteral("<b style='font-size:16px'>Tolvanik V1.0</b><br><br>"
                                 "桌面看盘 · 价格预警 · 抖动提醒 · 一键隐藏<br>"
                                 "绿色免安装：程序与数据都在同一个文件夹里。<br><br>"
                                 "行情数据仅供参考，不构成投资建议。<br>"
                                 "联系我们：support@example.com"));
    text->setWordWrap(true);

    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("Button1"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* body = new QHBoxLayout;
    body->addWidget(icon);
    body->addWidget(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);
    setFixedSize(380, 210);
}

void AboutBox::showModal()
{
    // With no primary screen, the box opens at the default position. For example, on a 1920 by
    // 1040 area the centre is (959, 519), so the 380 by 210 box (centre (189, 104)) moves to (770,
    // 415).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}

} // namespace tolvanik
