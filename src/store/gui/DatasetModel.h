#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <string>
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
    const QStringList& fields() const { return m_fields; }
    QVariant value(int row, const QString& field) const;
    QVariant value(int row, int column) const;
    qint64 idAt(int row) const;
    int rowOfId(qint64 id) const;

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

signals:
    void errorOccurred(const QString& message);
    // A check box was changed by the user and written to the table.
    void checkFieldWritten(const QString& field, qint64 id, bool checked);
    // A check box change could not be written; the row keeps its stored value.
    void checkFieldRefused(const QString& message);

private:
    using Row = std::vector<QVariant>;
    bool readRows(QStringList& fields, std::vector<Row>& rows);

    Database* m_db;
    QString m_sql;
    QStringList m_params;
    QStringList m_fields;
    std::vector<Row> m_rows;
    int m_idColumn = -1;
    bool m_open = false;
    QString m_lastError;
    QStringList m_checkFields;
    CheckWriter m_checkWriter;
};

} // namespace tolvanik
