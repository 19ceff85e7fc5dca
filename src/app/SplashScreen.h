#pragma once

#include <QWidget>

namespace tolvanik {

// The splash window: borderless, centred, one picture.
class SplashScreen final : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize kClientSize { 551, 387 };

    explicit SplashScreen(QWidget* parent = nullptr);
    void showCentred();

signals:
    // The picture is on screen; start-up continues from here.
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    bool m_paintedOnce = false;
};

} // namespace tolvanik
