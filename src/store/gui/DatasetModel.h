#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tolvanik {

class Database;

// A shared dataset: the rows of one SELECT on the GUI thread's connection, as a table model.
// Columns are the query's columns, by name. A re-read keeps rows by their id and emits
// dataChanged only for the rows whose values changed, so views keep selection and scroll.
class DatasetModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    DatasetModel(Database* db, QString sql, QObject* parent = nullptr);

    void setDatabase(Database* db) { m_db = db; }
    Database* database() const { return m_db; }
    // Replaces the query (values are bound parameters, ?1, ?2 …) and re-reads; false on error.
    bool setSql(const QString& sql, const QStringList& params = {});
    const QString& sql() const { return m_sql; }
    // Re-runs the current query; false (and errorOccurred) on a database error.
    bool reload();
    // Empties the dataset until the next reload, like a closed query.
    void close();
    bool isOpen() const { return m_open; }
    const QString& lastError() const { return m_lastError; }

    int fieldIndex(const QString& field) const { return static_cast<int>(m_fields.indexOf(field)); }
    bool isCheckColumn(int column) const
    {
        return column >= 0 && column < static_cast<int>(m_isCheck.size())
            && m_isCheck[static_cast<std::size_t>(column)];
    }
    const QStringList& fields() const { return m_fields; }
    QVariant value(int row, const QString& field) const;
    QVariant value(int row, int column) const;
    qint64 idAt(int row) const;
    int rowOfId(qint64 id) const;

    using Row = std::vector<QVariant>;
    // Reads up to `count` rows that follow `last` (null: from the start) into `rows`; false, with
    // the reason in `error`, when the store could not be read.
    using PageReader = std::function<bool(const Row* last, int count, std::vector<Row>& rows, QString& error)>;
    // Rows read a page at a time as the view asks for them (canFetchMore/fetchMore) instead of by
    // one query; reload() starts again at the first page. False (and errorOccurred) on an error.
    bool setPagedSource(const QStringList& fields, PageReader reader, int pageSize);

    // New values of some columns of some rows, taken from what was just written to the table, so
    // the rows need not be read again. Rows are found by id; values are given per row in the order
    // of `fields`. Only rows whose values differ are announced. False (nothing applied) when an id
    // is not among the rows or a field is not among the columns: the caller re-reads instead.
    bool applyValues(const QStringList& fields, const std::vector<qint64>& ids, const std::vector<QVariant>& values);
    // While dataChanged is being emitted for whole rows: the columns that changed in them (sorted);
    // empty when any may have.
    const std::vector<int>& changedColumns() const { return m_changedColumns; }
    // The ids of the rows, in row order.
    std::vector<qint64> ids() const;

    // Writes one check box of one row to the store; returns the reason it was not written, or
    // an empty text.
    using CheckWriter = std::function<QString(qint64 id, const QString& field, bool checked)>;
    // Boolean fields shown as check boxes, written at once by the writer when the user changes them.
    void setCheckFields(const QStringList& fields, CheckWriter writer);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void errorOccurred(const QString& message);
    // A check box was changed by the user and written to the table.
    void checkFieldWritten(const QString& field, qint64 id, bool checked);
    // A check box change could not be written; the row keeps its stored value.
    void checkFieldRefused(const QString& message);

private:
    bool readRows(QStringList& fields, std::vector<Row>& rows);
    // Brings the rows to the re-read ones with inserts and removes by id; false when they cannot
    // be matched that way (no id column, a different order).
    bool mergeRows(std::vector<Row>& rows);
    // Announces changed rows (sorted): one range when most rows changed, else one per run.
    void announceRows(const std::vector<int>& changed);
    void replaceAll(QStringList fields, std::vector<Row> rows, int idColumn);
    void rebuildIdIndex();
    void rebuildCheckColumns();

    Database* m_db;
    QString m_sql;
    QStringList m_params;
    QStringList m_fields;
    std::vector<Row> m_rows;
    int m_idColumn = -1;
    bool m_open = false;
    QString m_lastError;
    QStringList m_checkFields;
    std::vector<bool> m_isCheck; // per column: shown as a check box
    CheckWriter m_checkWriter;
    std::unordered_map<qint64, int> m_rowOfId;
    PageReader m_pageReader;
    int m_pageSize = 0;
    bool m_moreRows = false; // the last page was full: there may be more
    std::vector<int> m_changedColumns;
};

} // namespace tolvanik
