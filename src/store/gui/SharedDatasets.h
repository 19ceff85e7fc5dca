#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace tolvanik {

class Database;
class DatasetModel;
struct WatchListBatch;

// What a watch-list batch wrote, as the datasets hold values; made on the worker thread so the
// GUI thread only takes them over.
struct WatchListBatchValues {
    QStringList fields;
    std::vector<qint64> ids;
    std::vector<QVariant> values; // row after row, in the order of fields
    std::optional<std::vector<qint64>> monitoredIds; // a tick's first batch: every monitored id
};
WatchListBatchValues ToDatasetValues(WatchListBatch batch);

// The data module: the GUI thread's connection and the shared datasets the windows show.
class SharedDatasets final : public QObject {
    Q_OBJECT

public:
    explicit SharedDatasets(QObject* parent = nullptr);
    ~SharedDatasets() override;

    // Opens the database and the datasets opened at start. On failure the error is kept in
    // lastError(), every dataset stays closed and database() is null.
    bool open(const QString& path);
    Database* database() const { return m_db.get(); }
    const QString& databasePath() const { return m_path; }
    const QString& lastError() const { return m_lastError; }

    DatasetModel* masterList() const { return m_gp; } // master list (search replaces its query)
    DatasetModel* watchList() const { return m_ss; } // the whole watch list in id order
    DatasetModel* dailyHistory() const { return m_lsK; } // daily history (opened by its import)
    DatasetModel* tradeDetails() const { return m_cjMx; } // trade details
    DatasetModel* alertConditions() const { return m_yj; } // alert conditions
    DatasetModel* monitoredStocks() const { return m_tempSs; } // monitored rows (opened by the first tick)
    DatasetModel* indices() const { return m_ssDp; } // the indices

    // watchList and monitoredStocks re-read (after a command changed the watch list).
    void refreshAfterWatchListBatch();
    // After each batch of the index refresh: the indices re-read.
    void refreshAfterIndexBatch();
    // After each batch of the watch-list refresh: its values go into watchList and
    // monitoredStocks, row by row; a set of monitored rows that changed is read again.
    void applyWatchListBatch(const tolvanik::WatchListBatchValues& batch);
    // The same, once for any number of requests that arrive together (a long watch list sends
    // one per batch of 58): the re-read runs when the event loop next turns.
    void requestWatchListRefresh();
    void requestIndexRefresh();

signals:
    // A dataset could not be read; the text is the database's.
    void errorOccurred(const QString& message);

private:
    // "选择" and "抖动" of the watch list, written the moment they are ticked.
    QString writeWatchListFlag(qint64 id, const QString& field, bool on);

    std::unique_ptr<Database> m_db;
    QString m_path;
    QString m_lastError;
    DatasetModel* m_gp;
    DatasetModel* m_ss;
    DatasetModel* m_lsK;
    DatasetModel* m_cjMx;
    DatasetModel* m_yj;
    DatasetModel* m_tempSs;
    DatasetModel* m_ssDp;
    bool m_watchListRefreshPending = false;
    bool m_indexRefreshPending = false;
};

} // namespace tolvanik

Q_DECLARE_METATYPE(tolvanik::WatchListBatchValues)
