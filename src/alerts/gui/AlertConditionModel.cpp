/*
 * Wraps one AlertConditionList in a Qt table model for the grids and the editor. Every public
 * operation goes through run(), which turns a refusal or a DatabaseError into a message for the
 * user and then calls refresh(). refresh() rebuilds the grid rows from the stored rows, lays the
 * pending record over them and finds the current row. When the row ids are unchanged it emits
 * dataChanged only for rows whose values differ; otherwise it resets the model. Each refresh ends
 * with recordChanged and currentRowChanged, which the editor and both grids follow.
 */
#include "alerts/gui/AlertConditionModel.h"

#include "store/Database.h"

namespace tolvanik {

namespace {

struct GridColumnSpec {
    const char* name;
    int width;
};

// Indexed by the Column enum, so the entries must stay in the enum's order. The name is both the
// header text and the key data() looks a value up by; the width is in pixels.
constexpr GridColumnSpec kColumns[AlertConditionModel::ColumnCount] = {
    { "code", 63 },
    { "name", 85 },
    { "dpkpj", 69 },
    { "zgkpj", 73 },
    { "dpkpjzf", 98 },
    { "zgkpjzf", 95 },
    { "zgcbj", 64 },
    { "dpcbj", 86 },
    { "zgcbjbl", 82 },
    { "dpcbjbl", 65 },
    { "yllrbl", 69 },
    { "zglr", 64 },
    { "dplr", 66 },
    { "kblrbl", 61 },
    { "tf", 35 },
    { "zbl1", 49 },
    { "zbl3", 42 },
    { "zbl5", 26 },
    { "dbl1", 23 },
    { "dbl3", 26 },
    { "dbl5", 20 },
};

} // namespace

const char* AlertConditionModel::columnName(int column)
{
    // An out-of-range column gives an empty name instead of reading past the table.
    return column >= 0 && column < ColumnCount ? kColumns[column].name : "";
}

int AlertConditionModel::columnWidth(int column)
{
    return column >= 0 && column < ColumnCount ? kColumns[column].width : 0;
}

AlertConditionModel::AlertConditionModel(Database& db, QObject* parent)
    : QAbstractTableModel(parent)
    , m_list(db)
{
    // Unlike inside run(), a DatabaseError from this first refresh is not caught here and leaves
    // the constructor.
    refresh();
}

int AlertConditionModel::currentRow() const { return m_currentRow; }

std::optional<std::int64_t> AlertConditionModel::idAt(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return std::nullopt;
    // While appending, the last grid row is the pending record, which has no stored id yet.
    if (m_pendingRow && row == static_cast<int>(m_rows.size()) - 1)
        return std::nullopt;
    return m_rows[static_cast<std::size_t>(row)].id;
}

template <typename Operation> QString AlertConditionModel::run(Operation operation)
{
    QString message;
    try {
        // A refusal comes back as the outcome's error text; a thrown DatabaseError replaces it.
        message = QString::fromStdString(operation().error);
    } catch (const DatabaseError& e) {
        message = QString::fromUtf8(e.what());
    }
    // refresh() runs even when the operation failed, so the views show the list as it really
    // stands. A refresh error is reported only when the operation gave no message, so the first
    // failure wins.
    try {
        refresh();
    } catch (const DatabaseError& e) {
        if (message.isEmpty())
            message = QString::fromUtf8(e.what());
    }
    return message;
}

QString AlertConditionModel::selectRow(int row)
{
    const auto id = idAt(row);
    // Re-emitting the unchanged current row puts back any grid selection that moved to the clicked
    // row.
    if (!id) {
        // The new record's own row, or no row at all: nothing moves.
        emit currentRowChanged(m_currentRow);
        return {};
    }
    // Selection goes by stored id, because grid rows and stored rows differ when a pending last
    // row exists.
    return run([&] { return m_list.select(*id); });
}

QString AlertConditionModel::append()
{
    return run([&] { return m_list.append(); });
}

QString AlertConditionModel::edit()
{
    return run([&] { return m_list.edit(); });
}

QString AlertConditionModel::deleteCurrent()
{
    return run([&] { return m_list.deleteCurrent(); });
}

void AlertConditionModel::cancel()
{
    // Operations without an outcome return an empty AlertOutcome so they can share run(); their
    // message is dropped.
    run([&] {
        m_list.cancel();
        return AlertOutcome {};
    });
}

QString AlertConditionModel::value(const char* column) const
{
    // A database error reads as an empty value, with no message.
    try {
        return QString::fromStdString(m_list.value(column));
    } catch (const DatabaseError&) {
        return {};
    }
}

void AlertConditionModel::setValue(const char* column, const QString& text)
{
    run([&] {
        m_list.setValue(column, text.toStdString());
        return AlertOutcome {};
    });
}

void AlertConditionModel::bindToStock(const std::string& code, const std::string& name)
{
    run([&] {
        m_list.bindToStock(code, name);
        return AlertOutcome {};
    });
}

void AlertConditionModel::suggest(const SuggestionInputs& watchListFigures)
{
    run([&] {
        m_list.suggest(watchListFigures);
        return AlertOutcome {};
    });
}

void AlertConditionModel::refresh()
{
    std::vector<AlertConditionRow> rows = m_list.rows();
    int current = -1;
    const auto currentId = m_list.currentId();
    const AlertRecordState state = m_list.state();
    // In any state other than Browse, the pending values are read column by column, so the grid
    // shows unposted changes.
    if (state != AlertRecordState::Browse) {
        AlertConditionRow pending;
        for (const auto& c : AlertColumns())
            pending.values.push_back(m_list.value(c.name));
        // A new record becomes an extra last row, and that row is current.
        if (state == AlertRecordState::Append) {
            rows.push_back(std::move(pending));
            current = static_cast<int>(rows.size()) - 1;
        } else {
            // Otherwise the pending values replace the stored row with the current id and keep
            // that id. If no stored row matches, the pending values do not appear.
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (rows[i].id == currentId) {
                    pending.id = rows[i].id;
                    rows[i] = std::move(pending);
                    break;
                }
            }
        }
    }
    // When the pending row did not fix it, the current row is the one whose id matches; no match
    // leaves -1.
    if (current < 0 && currentId) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].id == *currentId)
                current = static_cast<int>(i);
        }
    }

    // For example, editing a value in a list of 5 rows keeps 5 equal ids, so only that row gets a
    // dataChanged over columns 0 to 20. Starting an append makes 6 rows and resets the model.
    bool sameIds = rows.size() == m_rows.size() && (state == AlertRecordState::Append) == m_pendingRow;
    for (std::size_t i = 0; sameIds && i < rows.size(); ++i)
        sameIds = rows[i].id == m_rows[i].id;
    if (sameIds) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].values == m_rows[i].values)
                continue;
            m_rows[i] = std::move(rows[i]);
            const int r = static_cast<int>(i);
            emit dataChanged(index(r, 0), index(r, ColumnCount - 1));
        }
    } else {
        beginResetModel();
        m_rows = std::move(rows);
        // The reset branch is the only place m_pendingRow changes; the same-ids branch already
        // requires it to match.
        m_pendingRow = state == AlertRecordState::Append;
        endResetModel();
    }
    // The signals come after the rows are in place, so slots that read currentRow() or index() see
    // the new state.
    m_currentRow = current;
    emit recordChanged();
    emit currentRowChanged(m_currentRow);
}

int AlertConditionModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int AlertConditionModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant AlertConditionModel::data(const QModelIndex& index, int role) const
{
    // Rejects indexes from other models or outside the rows and columns.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const std::string& text = m_rows[static_cast<std::size_t>(index.row())].value(columnName(index.column()));
    // The Enabled column shows only a check state: empty text or "0" is unchecked, and any other
    // text is checked. It has no display text.
    if (index.column() == Enabled) {
        if (role == Qt::CheckStateRole)
            return text.empty() || text == "0" ? Qt::Unchecked : Qt::Checked;
        return {};
    }
    if (role == Qt::DisplayRole)
        return QString::fromStdString(text);
    return {};
}

QVariant AlertConditionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers come from the column table; every other request uses the
    // base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf8(columnName(section));
}

Qt::ItemFlags AlertConditionModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells are never editable; values change only through the editor's operations.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace tolvanik
