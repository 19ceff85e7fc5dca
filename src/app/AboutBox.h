#pragma once

#include <QDialog>

namespace tolvanik {

// "关于我们": the maker's information and a close button.
class AboutBox final : public QDialog {
    Q_OBJECT

public:
    explicit AboutBox(QWidget* parent = nullptr);
    // Modal without a nested event loop: the caller returns at once.
    void showModal();
};

} // namespace tolvanik
