#pragma once

#include <QAbstractProxyModel>
#include <QColor>
#include <QString>
#include <QTimer>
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

// Shows chosen fields of a dataset in a given order with titles, formats and colours. A cell's
// text and colour are worked out once and kept until its row changes: views paint them often.
class GridLayoutModel final : public QAbstractProxyModel {
    Q_OBJECT

public:
    // The colour of a row, or of one column's cells, from the row's values; invalid: the default.
    using ColorRule = std::function<QColor(const GridLayoutModel& grid, int row)>;

    explicit GridLayoutModel(QObject* parent = nullptr);
    void setDataset(DatasetModel* dataset);
    DatasetModel* dataset() const { return m_dataset; }
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return m_columns; }
    int columnOf(const QString& field) const;
    void setRowColor(ColorRule color);
    // A column's own colour goes before the row's.
    void setCellColor(int column, ColorRule color);
    // Changed values are told to the views `ms` later, merged, instead of at once (0): a window
    // that is not the user's main one then repaints after it, not in the same turn of the loop.
    // The texts and colours are up to date at once either way.
    void setAnnounceDelay(int ms);
    // The dataset's column behind a shown column, or -1; resolved once when the columns are set.
    int sourceColumn(int column) const;
    // A column of check boxes: no text, a box for the stored flag.
    bool isCheckColumn(int column) const;
    // The stored value behind a cell.
    QVariant value(int row, int column) const;
    // Text of a cell as the grid shows it.
    const QString& text(int row, int column) const;
    // Colour of a cell's text; invalid: the view's own.
    QColor color(int row, int column) const;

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

signals:
    // The values of rows first..last in columns firstColumn..lastColumn changed; told at once,
    // also when the views are told later (setAnnounceDelay).
    void valuesChanged(int first, int last, int firstColumn, int lastColumn);

private:
    void rebuildMap();
    static void forEachRun(const std::vector<char>& touched, const std::function<void(int, int)>& run);
    void onSourceChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    // dataChanged for rows first..last in runs of the touched columns.
    void announce(int first, int last, const std::vector<char>& touched, const QList<int>& roles);
    void announcePending();
    // Forgets every kept text and colour, sized for the rows and columns there are now.
    void forgetCells() const;
    // Forgets, in rows first..last, the texts of the changed fields and the colours.
    void forgetChanged(int first, int last, const std::function<bool(int)>& fieldChanged) const;
    static constexpr quint8 kText = 1;
    static constexpr quint8 kColor = 2;
    QString formatText(int row, int column) const;
    QColor workOutColor(int row, int column) const;
    void fillCell(std::size_t at, int row, int column, quint8 wanted) const;
    bool inGrid(int row, int column) const;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    // Where a cell's text and colour are kept, the wanted ones worked out first if need be; npos
    // outside the grid.
    std::size_t filledCell(int row, int column, quint8 wanted) const;

    DatasetModel* m_dataset = nullptr;
    std::vector<GridColumn> m_columns;
    std::vector<int> m_sourceColumn;
    ColorRule m_rowColor;
    std::vector<ColorRule> m_cellColor; // per column
    int m_announceDelayMs = 0;
    QTimer m_announceTimer;
    struct Pending {
        int first = 0;
        int last = -1;
        std::vector<char> touched; // per column; empty: nothing waits
        QList<int> roles;
    };
    Pending m_pending;
    std::vector<int> m_slot; // per column, its place among the kept cells of a row, or -1
    std::size_t m_slots = 0; // kept cells per row
    mutable QString m_unkeptText;
    // Per kept cell, row by row: its text and colour, valid where m_filled has kText and kColor.
    mutable std::vector<QString> m_texts;
    mutable std::vector<QColor> m_colors;
    mutable std::vector<quint8> m_filled;
};

// Formats a stored value: "#0.00" gives two decimals, otherwise the shortest form.
QString FormatCell(const QVariant& value, const QString& format);

} // namespace tolvanik
