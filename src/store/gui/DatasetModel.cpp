#include "store/gui/DatasetModel.h"

#include "store/Database.h"

namespace tolvanik {

DatasetModel::DatasetModel(Database* db, QString sql, QObject* parent)
    : QAbstractTableModel(parent)
    , m_db(db)
    , m_sql(std::move(sql))
{
}

bool DatasetModel::setSql(const QString& sql, const QStringList& params)
{
    m_sql = sql;
    m_params = params;
    return reload();
}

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

bool DatasetModel::reload()
{
    QStringList fields;
    std::vector<Row> rows;
    if (!readRows(fields, rows)) {
        emit errorOccurred(m_lastError);
        return false;
    }
    const int idColumn = static_cast<int>(fields.indexOf(QStringLiteral("id")));
    bool sameShape = m_open && fields == m_fields && rows.size() == m_rows.size();
    if (sameShape && idColumn >= 0) {
        for (std::size_t r = 0; r < rows.size() && sameShape; ++r)
            sameShape = rows[r][static_cast<std::size_t>(idColumn)] == m_rows[r][static_cast<std::size_t>(idColumn)];
    }
    if (!sameShape) {
        beginResetModel();
        m_fields = fields;
        m_rows = std::move(rows);
        m_idColumn = idColumn;
        m_open = true;
        endResetModel();
        return true;
    }
    // Same rows in the same order: only changed rows are announced.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r] != m_rows[r]) {
            m_rows[r] = std::move(rows[r]);
            const int row = static_cast<int>(r);
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        }
    }
    return true;
}

void DatasetModel::close()
{
    if (!m_open && m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    m_open = false;
    endResetModel();
}

QVariant DatasetModel::value(int row, const QString& field) const { return value(row, fieldIndex(field)); }

QVariant DatasetModel::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_fields.size())
        return {};
    return m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

qint64 DatasetModel::idAt(int row) const { return value(row, m_idColumn).toLongLong(); }

int DatasetModel::rowOfId(qint64 id) const
{
    if (m_idColumn < 0)
        return -1;
    for (int r = 0; r < rowCount(); ++r) {
        if (m_rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(m_idColumn)].toLongLong() == id)
            return r;
    }
    return -1;
}

void DatasetModel::setCheckFields(const QStringList& fields, CheckWriter writer)
{
    m_checkFields = fields;
    m_checkWriter = std::move(writer);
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
    const bool isCheck = m_checkFields.contains(m_fields[index.column()]);
    if (isCheck) {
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
    if (index.isValid() && m_checkFields.contains(m_fields[index.column()]))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || !m_checkWriter || m_idColumn < 0)
        return false;
    const QString field = m_fields[index.column()];
    if (!m_checkFields.contains(field))
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    const qint64 id = idAt(index.row());
    const QString refused = m_checkWriter(id, field, checked);
    if (!refused.isEmpty()) {
        m_lastError = refused;
        emit checkFieldRefused(refused);
        return false;
    }
    m_rows[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())]
        = QVariant::fromValue<qlonglong>(checked ? 1 : 0);
    emit dataChanged(index, index, { Qt::CheckStateRole, Qt::DisplayRole });
    emit checkFieldWritten(field, id, checked);
    return true;
}

} // namespace tolvanik
