#pragma once

#include <QGroupBox>

class QLineEdit;
class QMenu;
class QToolButton;

namespace tolvanik {

class DataGrid;
class DatasetModel;

// "所有股票": the search box over the master list and the master-list grid.
class StockSearchPanel final : public QGroupBox {
    Q_OBJECT

public:
    StockSearchPanel(DatasetModel* masterList, QMenu* contextMenu, QWidget* parent = nullptr);

    QLineEdit* searchBox() const { return m_search; }
    DataGrid* grid() const { return m_grid; }
    // Runs on every change of the search text: code, name, class or initials containing it.
    void search(const QString& text);

signals:
    // The search could not be run; the text is the database's.
    void searchFailed(const QString& message);

private:
    DatasetModel* m_masterList;
    QLineEdit* m_search;
    QToolButton* m_glyph;
    DataGrid* m_grid;
};

} // namespace tolvanik
