#pragma once

#include <QAbstractProxyModel>
#include <QColor>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace tolvanik {

class DatasetModel;

struct GridColumn {
    QString field;
    QString title;
    int width = 64; // 0: the view's default width
    QString format; // "#0.00": two decimals; empty: as stored
    bool visible = true;
    bool footerSum = false;
    bool footerAverage = false; // the mean of the column's non-empty values
    Qt::Alignment alignment = Qt::AlignCenter;
};

// The one way grids describe a column: field, title and width, with an optional format.
GridColumn Column(const char* field, const char* title, int width, const char* format = "");
// A column the grid keeps but does not show.
GridColumn Hidden(GridColumn column);

// Shows chosen fields of a dataset in a given order with titles, formats and colours.
class GridLayoutModel final : public QAbstractProxyModel {
    Q_OBJECT

public:
    using RowColor = std::function<QColor(const DatasetModel& data, int row)>;

    explicit GridLayoutModel(QObject* parent = nullptr);
    void setDataset(DatasetModel* dataset);
    DatasetModel* dataset() const { return m_dataset; }
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return m_columns; }
    int columnOf(const QString& field) const;
    void setRowColor(RowColor color) { m_rowColor = std::move(color); }
    void setCellColor(std::function<QColor(const DatasetModel&, int row, const QString& field)> color)
    {
        m_cellColor = std::move(color);
    }
    // The dataset's column behind a shown column, or -1; resolved once when the columns are set.
    int sourceColumn(int column) const;
    // Text of a cell as the grid shows it.
    QString text(int row, int column) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    void rebuildMap();

    DatasetModel* m_dataset = nullptr;
    std::vector<GridColumn> m_columns;
    std::vector<int> m_sourceColumn;
    RowColor m_rowColor;
    std::function<QColor(const DatasetModel&, int, const QString&)> m_cellColor;
};

// Formats a stored value: "#0.00" gives two decimals, otherwise the shortest form.
QString FormatCell(const QVariant& value, const QString& format);

} // namespace tolvanik
