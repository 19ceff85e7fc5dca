#include "widgets/PickerComboBox.h"

namespace tolvanik {

PickerComboBox::PickerComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void PickerComboBox::setRange(int first, int last, int visibleRows)
{
    clear();
    for (int i = first; i <= last; ++i)
        addItem(QString::number(i));
    setMaxVisibleItems(visibleRows);
}

void PickerComboBox::showPopup()
{
    m_listOpen = true;
    QComboBox::showPopup();
}

void PickerComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // Qt also calls this when the box is hidden or disabled with no list open: that is no pick.
    if (!m_listOpen)
        return;
    m_listOpen = false;
    emit listClosed();
}

} // namespace tolvanik
