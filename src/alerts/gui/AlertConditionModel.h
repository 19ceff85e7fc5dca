#pragma once

#include "alerts/AlertConditionList.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvanik {

class Database;

// The alert conditions as the management grids and the editor share them: one AlertConditionList
// (one current row, one pending record) behind a table model. The grid shows the stored rows with
// the pending record's values in place: a changed record in its row, a new one as an extra last
// row. Every operation goes through here so that the views and the editor follow it.
class AlertConditionModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    // The grid's columns, left to right; each header is the column's name.
    enum Column {
        Code,
        Name,
        FallBelowOpen, // dpkpj
        RiseAboveOpen, // zgkpj
        FallBelowOpenPercent, // dpkpjzf
        RiseAboveOpenPercent, // zgkpjzf
        RiseAboveCost, // zgcbj
        FallBelowCost, // dpcbj
        RiseAboveCostRatio, // zgcbjbl
        FallBelowCostRatio, // dpcbjbl
        ProfitRatioUp, // yllrbl
        ProfitAbove, // zglr
        ProfitBelow, // dplr
        ProfitRatioDown, // kblrbl
        Enabled, // tf
        RiseIn1Minute, // zbl1
        RiseIn3Minutes, // zbl3
        RiseIn5Minutes, // zbl5
        FallIn1Minute, // dbl1
        FallIn3Minutes, // dbl3
        FallIn5Minutes, // dbl5
        ColumnCount
    };
    static const char* columnName(int column);
    static int columnWidth(int column);

    explicit AlertConditionModel(Database& db, QObject* parent = nullptr);

    const AlertConditionList& list() const { return m_list; }
    // The row of the current record in the grid, or -1.
    int currentRow() const;
    // The stored id of a grid row; nullopt for the new record not yet stored.
    std::optional<std::int64_t> idAt(int row) const;

    // The operations of AlertConditionList; a refusal or a database error comes back as the
    // message for the user (empty when it worked).
    QString selectRow(int row);
    QString append();
    QString edit();
    QString deleteCurrent();
    void cancel();
    QString value(const char* column) const;
    void setValue(const char* column, const QString& text);
    void bindToStock(const std::string& code, const std::string& name);
    void suggest(const SuggestionInputs& watchListFigures);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The current record or its values changed (the editor re-reads its controls).
    void recordChanged();
    // The current row moved (the grids follow it); -1 when there is none.
    void currentRowChanged(int row);

private:
    template <typename Operation> QString run(Operation operation);
    void refresh();

    AlertConditionList m_list;
    std::vector<AlertConditionRow> m_rows; // as the grid shows them
    bool m_pendingRow = false; // the last row is the new record
    int m_currentRow = -1;
};

} // namespace tolvanik
