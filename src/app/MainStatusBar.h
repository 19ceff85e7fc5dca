#pragma once

#include <QStatusBar>

#include <array>

class QLabel;

namespace tolvanik {

// The status bar: two fixed texts and a third panel for what the program has to say.
class MainStatusBar final : public QStatusBar {
    Q_OBJECT

public:
    explicit MainStatusBar(QWidget* parent = nullptr);
    // Panels count from 0.
    QString panelText(int panel) const;
    void setNote(const QString& text);

private:
    std::array<QLabel*, 3> m_panels {};
};

} // namespace tolvanik
