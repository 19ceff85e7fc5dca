#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace tolvanik {

class Database;
class DatasetModel;

// The data module: the GUI thread's connection and the shared datasets the windows show.
class TData final : public QObject {
    Q_OBJECT

public:
    explicit TData(QObject* parent = nullptr);
    ~TData() override;

    // Opens the database and the datasets opened at start. On failure the error is kept in
    // lastError(), every dataset stays closed and database() is null.
    bool DataModuleCreate(const QString& path);
    Database* database() const { return m_db.get(); }
    const QString& databasePath() const { return m_path; }
    const QString& lastError() const { return m_lastError; }

    DatasetModel* t_gp() const { return m_gp; } // master list (search replaces its query)
    DatasetModel* t_ss() const { return m_ss; } // the whole watch list in id order
    DatasetModel* t_ls_k() const { return m_lsK; } // daily history (opened by its import)
    DatasetModel* t_cj_mx() const { return m_cjMx; } // trade details
    DatasetModel* T_yj() const { return m_yj; } // alert conditions
    DatasetModel* t_temp_ss() const { return m_tempSs; } // monitored rows (opened by the first tick)
    DatasetModel* T_ss_dp_temp() const { return m_ssDp; } // the indices

    // After each batch of the watch-list refresh: t_ss and t_temp_ss re-read.
    void refreshAfterWatchListBatch();
    // After each batch of the index refresh: t_ss and T_ss_dp_temp re-read.
    void refreshAfterIndexBatch();
    // The same, once for any number of requests that arrive together (a long watch list sends
    // one per batch of 58): the re-read runs when the event loop next turns.
    void requestWatchListRefresh();
    void requestIndexRefresh();

signals:
    // A dataset could not be read; the text is the database's.
    void errorOccurred(const QString& message);

private:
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
