#pragma once

#include <QDialog>

#include <functional>

namespace tolvanik {

class Database;

// The short "设置" form: name, cost, shares and the two alert prices. Its values are neither
// loaded nor saved and its "确定" does nothing; only "移出自选" acts, on the watch-list row
// selected in the main window.
class ShortSettingsForm final : public QDialog {
    Q_OBJECT

public:
    // selectedWatchListId: the row selected in the watch-list grid, or -1.
    ShortSettingsForm(Database& db, std::function<qint64()> selectedWatchListId, QWidget* parent = nullptr);

    // "移出自选": removes the selected watch-list stock after the question.
    void removeSelectedStock();

signals:
    void watchListChanged();

private:
    Database& m_db;
    std::function<qint64()> m_selectedWatchListId;
};

} // namespace tolvanik
