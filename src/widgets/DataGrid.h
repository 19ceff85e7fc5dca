#pragma once

#include "widgets/GridLayoutModel.h"
#include "widgets/RecentCache.h"

#include <QColor>
#include <QHash>
#include <QIdentityProxyModel>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

class QLabel;

namespace tolvanik {

class DatasetModel;

// A read-only grid over a dataset (check-box columns stay clickable), with an optional footer
// that sums the columns marked footerSum and averages those marked footerAverage. Keeps the
// selected row by id across re-reads.
class DataGrid final : public QWidget {
    Q_OBJECT

public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;
    void setDataset(DatasetModel* dataset, std::vector<GridColumn> columns);
    QTableView* view() const { return m_view; }
    GridLayoutModel* layoutModel() const { return m_layout; }
    DatasetModel* dataset() const { return m_layout->dataset(); }
    void setFooterVisible(bool visible);
    QString footerText(const QString& field) const;
    // The selected row's id, or -1.
    qint64 selectedId() const;
    int selectedRow() const;
    void selectId(qint64 id);
    // The first columns stay at the left edge while the others scroll sideways; 0 turns it off.
    void setFrozenColumns(int count);
    int frozenColumns() const { return m_frozenCount; }
    QTableView* frozenView() const { return m_frozen; }
    // Pixels the frozen columns take.
    int frozenWidth() const;

    // Every column keeps at least its given width and widens to its widest title or value at the
    // grid's font, with a gap, so nothing is cut off and values in adjacent columns never touch.
    // Re-checked for the rows that change; columns only ever widen.
    void fitColumnsToValues();
    // The width a column needs for its title and values.
    int neededWidth(int column) const;
    // The footer's sum (or average) of a column as a number, as the footer shows it.
    double footerValue(const QString& field) const;
    // Pixels the shown columns, titles and rows take, with no scrolling.
    int contentWidth() const;
    int contentHeight() const;

signals:
    void rowClicked(int row);
    // fitColumnsToValues() changed a width or the rows changed: contentWidth/Height may differ.
    void contentSizeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CellMeasure;
    const CellMeasure& measure() const;
    void createFrozenView();
    void updateFrozenGeometry();
    void syncFrozenPalette();
    // The widest text of a column in rows first..last, or `room` when none is wider.
    int widestText(int column, int first, int last, int room) const;
    // Widens the given columns for the values of rows first..last; true when a width changed.
    bool fitRows(int first, int last, int firstColumn, int lastColumn);
    // The footer's per-row values of rows first..last re-read, the totals recomputed from them.
    void updateFooterRows(int first, int last);
    void rebuildFooterValues();
    void placeFooter();
    void onCellsChanged(int first, int last, int firstColumn, int lastColumn);
    void rememberSelection();
    void restoreSelection();

    QTableView* m_view;
    GridLayoutModel* m_layout;
    QWidget* m_footer;
    std::vector<QLabel*> m_footerLabels;
    qint64 m_selectedId = -1;
    QTableView* m_frozen = nullptr; // drawn over the view's left edge, sharing model and selection
    int m_frozenCount = 0;
    std::vector<int> m_fittedWidths; // per column, what fitColumnsToValues() last gave it
    mutable std::vector<int> m_charAdvances; // per ASCII character at the view's font, -1 until measured
    mutable RecentCache<QString, int> m_textWidths { 4000 }; // texts measured at the view's font
    mutable std::unique_ptr<CellMeasure> m_measure; // at the view's font, made when first needed
    // Per footer column (sum or average): its value in each row, NaN where empty, so a batch
    // touches only the rows it changed.
    struct FooterColumn {
        int column = -1;
        std::vector<double> values;
        double total = 0;
        int counted = 0;
    };
    std::vector<FooterColumn> m_footerColumns;
};

} // namespace tolvanik
