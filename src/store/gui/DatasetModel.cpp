/*
 * A Qt table model over query results, each row held as a vector of QVariant. Rows come either
 * whole from SQL with text parameters or page by page from a reader callback. reload re-runs the
 * query and merges by the "id" column, so views get insert, remove and dataChanged signals instead
 * of a reset whenever the change allows it. applyValues patches cells by id in place. m_rowOfId
 * maps each id to its row and is rebuilt after every structural change. Check fields show as
 * checkboxes, and their writes go through a writer callback.
 */
#include "store/gui/DatasetModel.h"

#include "store/Database.h"

#include <algorithm>

namespace tolvanik {

DatasetModel::DatasetModel(Database* db, QString sql, QObject* parent)
    : QAbstractTableModel(parent)
    , m_db(db)
    , m_sql(std::move(sql))
{
}

// Dropping the page reader makes reload take the SQL path; the result is reload's.
bool DatasetModel::setSql(const QString& sql, const QStringList& params)
{
    m_pageReader = nullptr;
    m_moreRows = false;
    m_sql = sql;
    m_params = params;
    return reload();
}

// Each parameter is bound as text at positions 1, 2, and so on. Integers become qlonglong, reals
// double, and text or blobs QString, while NULL stays an invalid QVariant. On failure the message
// goes to m_lastError and the caller discards the partial output.
bool DatasetModel::readRows(QStringList& fields, std::vector<Row>& rows)
{
    if (!m_db) {
        m_lastError = QStringLiteral("数据库未打开");
        return false;
    }
    try {
        Statement st = m_db->prepare(m_sql.toStdString());
        for (int i = 0; i < m_params.size(); ++i)
            st.bind(i + 1, m_params[i].toStdString());
        // The names come from the prepared statement, so a query returning no rows still has its
        // columns.
        for (int c = 0; c < st.columnCount(); ++c)
            fields << QString::fromStdString(st.columnName(c));
        while (st.step()) {
            Row row(static_cast<std::size_t>(fields.size()));
            for (int c = 0; c < fields.size(); ++c) {
                auto& cell = row[static_cast<std::size_t>(c)];
                switch (st.type(c)) {
                case Statement::Type::Integer:
                    cell = QVariant::fromValue<qlonglong>(st.integer(c));
                    break;
                case Statement::Type::Real:
                    cell = st.real(c);
                    break;
                case Statement::Type::Text:
                case Statement::Type::Blob:
                    cell = QString::fromStdString(st.text(c));
                    break;
                case Statement::Type::Null:
                    break;
                }
            }
            rows.push_back(std::move(row));
        }
    } catch (const DatabaseError& e) {
        m_lastError = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

// The model is reset and the first page is read with no previous row. A page size below 1 is
// raised to 1. More rows are expected only after a full page: with pageSize 100, 100 rows means
// more may follow, while 37 means the end.
bool DatasetModel::setPagedSource(const QStringList& fields, PageReader reader, int pageSize)
{
    m_pageReader = std::move(reader);
    m_pageSize = std::max(pageSize, 1);
    // Clearing the SQL keeps reload on the paged path.
    m_sql.clear();
    m_params.clear();
    beginResetModel();
    m_fields = fields;
    m_idColumn = static_cast<int>(fields.indexOf(QStringLiteral("id")));
    m_rows.clear();
    m_open = true;
    rebuildCheckColumns();
    QString error;
    // The first page is read between beginResetModel and endResetModel, so views see a single
    // reset.
    const bool ok = m_pageReader(nullptr, m_pageSize, m_rows, error);
    m_moreRows = ok && static_cast<int>(m_rows.size()) >= m_pageSize;
    rebuildIdIndex();
    endResetModel();
    if (!ok) {
        m_lastError = error;
        emit errorOccurred(m_lastError);
    }
    return ok;
}

// Only the top level fetches more; a child index never does.
bool DatasetModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_pageReader && m_moreRows;
}

void DatasetModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    std::vector<Row> page;
    QString error;
    // The last row held is passed so the reader continues after it.
    const bool ok = m_pageReader(m_rows.empty() ? nullptr : &m_rows.back(), m_pageSize, page, error);
    m_moreRows = ok && static_cast<int>(page.size()) >= m_pageSize;
    if (!ok) {
        m_lastError = error;
        emit errorOccurred(m_lastError);
        return;
    }
    // An empty page inserts nothing; m_moreRows is already false.
    if (page.empty())
        return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    for (Row& row : page) {
        // Pages are appended at the end, so the existing entries stay right and only new ids are
        // added.
        if (m_idColumn >= 0)
            m_rowOfId.emplace(row[static_cast<std::size_t>(m_idColumn)].toLongLong(), static_cast<int>(m_rows.size()));
        m_rows.push_back(std::move(row));
    }
    endInsertRows();
}

// A paged source restarts from its first page, dropping the pages fetched so far. For SQL, a read
// error keeps the current rows and only emits the error.
bool DatasetModel::reload()
{
    if (m_pageReader)
        return setPagedSource(m_fields, m_pageReader, m_pageSize);
    QStringList fields;
    std::vector<Row> rows;
    if (!readRows(fields, rows)) {
        emit errorOccurred(m_lastError);
        return false;
    }
    const int idColumn = static_cast<int>(fields.indexOf(QStringLiteral("id")));
    // A full reset is needed when the model was closed, when the columns or the id column changed,
    // or when the rows cannot be merged.
    if (!m_open || fields != m_fields || idColumn != m_idColumn || !mergeRows(rows))
        replaceAll(std::move(fields), std::move(rows), idColumn);
    return true;
}

void DatasetModel::replaceAll(QStringList fields, std::vector<Row> rows, int idColumn)
{
    beginResetModel();
    m_fields = std::move(fields);
    m_rows = std::move(rows);
    m_idColumn = idColumn;
    m_open = true;
    rebuildIdIndex();
    rebuildCheckColumns();
    endResetModel();
}

// Returns false when the new rows cannot be expressed as removals, insertions and in-place
// changes; every false return happens before any row is touched.
bool DatasetModel::mergeRows(std::vector<Row>& rows)
{
    if (m_idColumn < 0) {
        // Rows without ids match only by position.
        if (rows.size() != m_rows.size())
            return false;
        std::vector<int> changed;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // Rows compare element by element, so only rows with a differing cell are replaced and
            // announced.
            if (m_rows[r] != rows[r]) {
                m_rows[r] = std::move(rows[r]);
                changed.push_back(static_cast<int>(r));
            }
        }
        announceRows(changed);
        return true;
    }
    const auto id = [this](const Row& row) { return row[static_cast<std::size_t>(m_idColumn)].toLongLong(); };
    std::unordered_map<qint64, int> newRowOfId;
    newRowOfId.reserve(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (!newRowOfId.emplace(id(rows[r]), static_cast<int>(r)).second)
            return false; // the same id twice: no way to match rows
    }
    // The rows that stay must keep their order, or inserts and removes cannot express the change.
    int lastPosition = -1;
    for (const Row& row : m_rows) {
        auto it = newRowOfId.find(id(row));
        if (it == newRowOfId.end())
            continue;
        if (it->second < lastPosition)
            return false;
        lastPosition = it->second;
    }
    // Rows that went, run by run from the end, so earlier positions stay valid.
    for (int r = static_cast<int>(m_rows.size()) - 1; r >= 0;) {
        if (newRowOfId.count(id(m_rows[static_cast<std::size_t>(r)]))) {
            --r;
            continue;
        }
        int first = r;
        while (first > 0 && !newRowOfId.count(id(m_rows[static_cast<std::size_t>(first - 1)])))
            --first;
        beginRemoveRows({}, first, r);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + r + 1);
        // The index is rebuilt before endRemoveRows, so views reacting to the signal find the
        // right rows by id.
        rebuildIdIndex();
        endRemoveRows();
        r = first - 1;
    }
    // The rows left are now in the new order; rows that came go in where they belong.
    std::vector<int> changed;
    // With [1,4] left and new ids [1,2,3,4,6], id 1 matches, then rows 1–2 (ids 2 and 3) are
    // inserted before id 4, and finally id 6 is inserted at the end.
    for (std::size_t r = 0; r < rows.size();) {
        if (r < m_rows.size() && id(m_rows[r]) == id(rows[r])) {
            if (m_rows[r] != rows[r]) {
                m_rows[r] = std::move(rows[r]);
                changed.push_back(static_cast<int>(r));
            }
            ++r;
            continue;
        }
        std::size_t end = r;
        while (end < rows.size() && (r >= m_rows.size() || id(rows[end]) != id(m_rows[r])))
            ++end;
        beginInsertRows({}, static_cast<int>(r), static_cast<int>(end) - 1);
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(r), std::make_move_iterator(rows.begin() + r),
            std::make_move_iterator(rows.begin() + end));
        rebuildIdIndex();
        endInsertRows();
        r = end;
    }
    announceRows(changed);
    return true;
}

// changed must be ascending. When more than half the rows changed, one range from the first to the
// last changed row is emitted. Otherwise each run of consecutive rows gets one signal: in 10 rows,
// changed [2,3,4,7] gives 2–4 and 7–7.
void DatasetModel::announceRows(const std::vector<int>& changed)
{
    if (changed.empty())
        return;
    const int last = columnCount() - 1;
    // A tick changes nearly every row: one range is far cheaper for the views than one per row.
    if (changed.size() * 2 > m_rows.size()) {
        emit dataChanged(index(changed.front(), 0), index(changed.back(), last));
        return;
    }
    for (std::size_t i = 0; i < changed.size();) {
        std::size_t j = i;
        while (j + 1 < changed.size() && changed[j + 1] == changed[j] + 1)
            ++j;
        emit dataChanged(index(changed[i], 0), index(changed[j], last));
        i = j + 1;
    }
}

// The values are laid out by row: with 2 ids and 3 fields there are 6 values, and field f of id k
// sits at k*3+f. Every field and id is looked up before any write, so an unknown one changes
// nothing and returns false.
bool DatasetModel::applyValues(
    const QStringList& fields, const std::vector<qint64>& ids, const std::vector<QVariant>& values)
{
    if (!m_open || values.size() != ids.size() * static_cast<std::size_t>(fields.size()))
        return false;
    std::vector<int> columns;
    columns.reserve(static_cast<std::size_t>(fields.size()));
    for (const QString& field : fields) {
        const int c = fieldIndex(field);
        if (c < 0)
            return false;
        columns.push_back(c);
    }
    std::vector<int> rows;
    rows.reserve(ids.size());
    for (qint64 id : ids) {
        auto it = m_rowOfId.find(id);
        if (it == m_rowOfId.end())
            return false;
        rows.push_back(it->second);
    }
    std::vector<int> changed;
    std::vector<int> changedColumns;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        Row& row = m_rows[static_cast<std::size_t>(rows[k])];
        bool rowChanged = false;
        for (std::size_t f = 0; f < columns.size(); ++f) {
            QVariant& cell = row[static_cast<std::size_t>(columns[f])];
            const QVariant& v = values[k * columns.size() + f];
            if (cell != v) {
                cell = v;
                rowChanged = true;
                changedColumns.push_back(columns[f]);
            }
        }
        if (rowChanged)
            changed.push_back(rows[k]);
    }
    // An id listed twice yields one entry, and the sorted order is what announceRows needs.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    std::sort(changedColumns.begin(), changedColumns.end());
    changedColumns.erase(std::unique(changedColumns.begin(), changedColumns.end()), changedColumns.end());
    // The rows are announced whole; views that can tell which of their cells show the changed
    // fields repaint just those: a price that moved leaves the name, the cost and the limits alone.
    m_changedColumns = std::move(changedColumns);
    announceRows(changed);
    m_changedColumns.clear();
    return true;
}

// Without an id column every entry is 0, because idAt reads an invalid value.
std::vector<qint64> DatasetModel::ids() const
{
    std::vector<qint64> out;
    out.reserve(m_rows.size());
    for (int r = 0; r < rowCount(); ++r)
        out.push_back(idAt(r));
    return out;
}

// If an id appears twice, emplace keeps its first row.
void DatasetModel::rebuildIdIndex()
{
    m_rowOfId.clear();
    if (m_idColumn < 0)
        return;
    m_rowOfId.reserve(m_rows.size());
    for (std::size_t r = 0; r < m_rows.size(); ++r)
        m_rowOfId.emplace(m_rows[r][static_cast<std::size_t>(m_idColumn)].toLongLong(), static_cast<int>(r));
}

// Which columns are check columns is recomputed whenever the fields or the check fields change.
void DatasetModel::rebuildCheckColumns()
{
    m_isCheck.assign(static_cast<std::size_t>(m_fields.size()), false);
    for (int c = 0; c < m_fields.size(); ++c)
        m_isCheck[static_cast<std::size_t>(c)] = m_checkFields.contains(m_fields[c]);
}

// No reset is signalled when the model is already closed and empty. The fields are kept, but
// m_open is false, so the next reload replaces everything.
void DatasetModel::close()
{
    if (!m_open && m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    m_rowOfId.clear();
    m_open = false;
    endResetModel();
}

QVariant DatasetModel::value(int row, const QString& field) const { return value(row, fieldIndex(field)); }

QVariant DatasetModel::value(int row, int column) const
{
    // An out-of-range row or column, including the -1 of an unknown field name, gives an invalid
    // QVariant.
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_fields.size())
        return {};
    return m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

qint64 DatasetModel::idAt(int row) const { return value(row, m_idColumn).toLongLong(); }

int DatasetModel::rowOfId(qint64 id) const
{
    auto it = m_rowOfId.find(id);
    return it == m_rowOfId.end() ? -1 : it->second;
}

void DatasetModel::setCheckFields(const QStringList& fields, CheckWriter writer)
{
    m_checkFields = fields;
    m_checkWriter = std::move(writer);
    rebuildCheckColumns();
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const QVariant v = value(index.row(), index.column());
    // A nonzero value shows as Checked, and DisplayRole is empty, so the 0 or 1 is not drawn
    // beside the box.
    if (isCheckColumn(index.column())) {
        if (role == Qt::CheckStateRole)
            return v.toLongLong() != 0 ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole)
            return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return v;
    return {};
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < m_fields.size())
        return m_fields[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && isCheckColumn(index.column()))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// Only a check-state change in a check column is written, and only when a writer and an id column
// exist. The writer returns refusal text, where empty means accepted. The cell changes only after
// acceptance.
bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || !m_checkWriter || m_idColumn < 0)
        return false;
    if (!isCheckColumn(index.column()))
        return false;
    const QString field = m_fields[index.column()];
    const bool checked = value.toInt() == Qt::Checked;
    const qint64 id = idAt(index.row());
    const QString refused = m_checkWriter(id, field, checked);
    if (!refused.isEmpty()) {
        m_lastError = refused;
        emit checkFieldRefused(refused);
        return false;
    }
    // The cell is stored as qlonglong, as readRows stores integers, so a later merge sees no
    // difference when the database holds the same value.
    m_rows[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())]
        = QVariant::fromValue<qlonglong>(checked ? 1 : 0);
    emit dataChanged(index, index, { Qt::CheckStateRole, Qt::DisplayRole });
    emit checkFieldWritten(field, id, checked);
    return true;
}

} // namespace tolvanik
