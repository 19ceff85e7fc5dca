#pragma once

#include <QGroupBox>

#include <memory>

class QLineEdit;
class QMenu;
class QToolButton;

namespace tolvanik {

class DataGrid;
class DatasetModel;
class StockSearchPager;

// "所有股票": the search box over the master list and the master-list grid.
class StockSearchPanel final : public QGroupBox {
    Q_OBJECT

public:
    StockSearchPanel(DatasetModel* masterList, QMenu* contextMenu, QWidget* parent = nullptr);
    ~StockSearchPanel() override;

    QLineEdit* searchBox() const { return m_search; }
    DataGrid* grid() const { return m_grid; }
    // Runs on every change of the search text: code, name, class or initials containing it. The
    // list is filled a page at a time as it is scrolled.
    void search(const QString& text);
    static constexpr int kPageSize = 200;

signals:
    // The search could not be run; the text is the database's.
    void searchFailed(const QString& message);

private:
    DatasetModel* m_masterList;
    QLineEdit* m_search;
    QToolButton* m_glyph;
    DataGrid* m_grid;
    std::unique_ptr<StockSearchPager> m_pager; // on the GUI thread's connection, made at the first search
};

} // namespace tolvanik
