#pragma once

#include <QComboBox>

namespace tolvanik {

// An editable drop-down list that says when its list closes, so a choice is acted on when the
// user has picked it; typing into the box alone does not count.
class PickerComboBox final : public QComboBox {
    Q_OBJECT

public:
    explicit PickerComboBox(QWidget* parent = nullptr);
    // Items first to last, as text, with this many rows visible in the open list.
    void setRange(int first, int last, int visibleRows);

    void showPopup() override;
    void hidePopup() override;

signals:
    // The open list was closed, by a pick or otherwise.
    void listClosed();

private:
    bool m_listOpen = false;
};

} // namespace tolvanik
