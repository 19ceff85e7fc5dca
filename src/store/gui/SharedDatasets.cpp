/*
 * Holds the GUI thread's database connection and seven shared table models, and keeps them current
 * as refresh batches arrive. open() creates the connection, hands it to every model and reads five
 * of them at once; the daily history and the monitored rows wait for their own first read. Batches
 * converted on the worker by ToDatasetValues are applied value by value through
 * applyWatchListBatch, which falls back to a full reload when rows came or went. The request
 * methods fold any number of refresh requests into one reload per turn of the event loop.
 */
#include "store/gui/SharedDatasets.h"

#include "quotes/Refresh.h"
#include "stocks/WatchListEditing.h"
#include "store/Database.h"
#include "store/gui/DatasetModel.h"

#include <QTimer>

namespace tolvanik {

// Gives applyValues the values in the form a read of the table gives, so an old value and an
// unchanged new one compare equal.
WatchListBatchValues ToDatasetValues(WatchListBatch batch)
{
    // Built on the first call only, from the fixed list of written columns; every later result
    // shares this list.
    static const QStringList fields = [] {
        QStringList f;
        for (const std::string& c : WatchListWrittenColumns())
            f << QString::fromStdString(c);
        return f;
    }();
    WatchListBatchValues out;
    out.fields = fields;
    out.ids.assign(batch.ids.begin(), batch.ids.end());
    out.values.reserve(batch.values.size());
    // The same types a read of the table gives, so an unchanged value compares equal.
    for (const StoredValue& v : batch.values) {
        // A double stays a double, an int64 becomes qlonglong and text becomes a QString; any
        // other alternative becomes a null QVariant.
        if (const auto* d = std::get_if<double>(&v))
            out.values.emplace_back(*d);
        else if (const auto* i = std::get_if<std::int64_t>(&v))
            out.values.push_back(QVariant::fromValue<qlonglong>(*i));
        else if (const auto* t = std::get_if<std::string>(&v))
            out.values.emplace_back(QString::fromStdString(*t));
        else
            out.values.emplace_back();
    }
    // Only a tick's first batch carries the monitored set; when it is absent, applyWatchListBatch
    // skips the comparison of sets.
    if (batch.monitoredIds)
        out.monitoredIds = std::vector<qint64>(batch.monitoredIds->begin(), batch.monitoredIds->end());
    return out;
}

// Each model starts without a connection, which open() supplies. The monitored rows are the
// watch-list rows whose "check" is 1.
SharedDatasets::SharedDatasets(QObject* parent)
    : QObject(parent)
    , m_gp(new DatasetModel(nullptr, QStringLiteral("SELECT * FROM t_gp ORDER BY id"), this))
    , m_ss(new DatasetModel(nullptr, QStringLiteral("SELECT * FROM t_ss ORDER BY id"), this))
    , m_lsK(new DatasetModel(nullptr, QStringLiteral("SELECT * FROM t_ls_k ORDER BY id"), this))
    , m_cjMx(new DatasetModel(nullptr, QStringLiteral("SELECT * FROM t_cj_mx ORDER BY id"), this))
    , m_yj(new DatasetModel(nullptr, QStringLiteral("SELECT * FROM t_yj ORDER BY id"), this))
    , m_tempSs(new DatasetModel(nullptr, QStringLiteral("SELECT * FROM t_ss WHERE \"check\" = 1 ORDER BY id"), this))
    , m_ssDp(new DatasetModel(nullptr, QStringLiteral("SELECT * FROM t_ss_dp ORDER BY id"), this))
{
    // Only the watch list has check boxes; the writer's empty result means the flag was written.
    m_ss->setCheckFields({ QStringLiteral("check"), QStringLiteral("check1") },
        [this](qint64 id, const QString& field, bool on) { return writeWatchListFlag(id, field, on); });
    // A read error in any model is passed on through this object's own signal.
    for (DatasetModel* m : { m_gp, m_ss, m_lsK, m_cjMx, m_yj, m_tempSs, m_ssDp })
        connect(m, &DatasetModel::errorOccurred, this, &SharedDatasets::errorOccurred);
}

SharedDatasets::~SharedDatasets() = default;

bool SharedDatasets::open(const QString& path)
{
    // The path is kept even when the open fails.
    m_path = path;
    try {
        // Database::open reports failure by throwing DatabaseError; the error text is then kept
        // and the models are left untouched.
        m_db = std::make_unique<Database>(Database::open(path.toStdString()));
    } catch (const DatabaseError& e) {
        m_lastError = QString::fromUtf8(e.what());
        return false;
    }
    for (DatasetModel* m : { m_gp, m_ss, m_lsK, m_cjMx, m_yj, m_tempSs, m_ssDp })
        m->setDatabase(m_db.get());
    // The first model that fails to read stops the loop and ends the open.
    for (DatasetModel* m : { m_ss, m_gp, m_cjMx, m_yj, m_ssDp }) {
        if (!m->reload()) {
            // A file that opens but lacks the tables is no database of ours: closed, as promised.
            m_lastError = m->lastError();
            // Each model's pointer is cleared before the connection is destroyed, so none is left
            // pointing at a freed Database.
            for (DatasetModel* d : { m_gp, m_ss, m_lsK, m_cjMx, m_yj, m_tempSs, m_ssDp })
                d->setDatabase(nullptr);
            m_db.reset();
            return false;
        }
    }
    return true;
}

// "check" maps to Monitored and any other field to Shake. The result is empty on success,
// otherwise the reason, and the model then keeps the stored value.
QString SharedDatasets::writeWatchListFlag(qint64 id, const QString& field, bool on)
{
    if (!m_db)
        return QStringLiteral("数据库未打开");
    const WatchListFlag flag = field == QLatin1String("check") ? WatchListFlag::Monitored : WatchListFlag::Shake;
    try {
        // SetWatchListFlag returns false for an id not on the watch list.
        if (!SetWatchListFlag(*m_db, id, flag, on))
            return QString::fromUtf8(kNotListedMessage);
    } catch (const DatabaseError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Both read the same table, so both are read again.
void SharedDatasets::refreshAfterWatchListBatch()
{
    m_ss->reload();
    m_tempSs->reload();
}

void SharedDatasets::refreshAfterIndexBatch() { m_ssDp->reload(); }

void SharedDatasets::applyWatchListBatch(const WatchListBatchValues& batch)
{
    if (!m_db)
        return;
    // The monitored rows are read when first shown and whenever the set the tick saw differs.
    if (batch.monitoredIds && (!m_tempSs->isOpen() || m_tempSs->ids() != *batch.monitoredIds))
        m_tempSs->reload();
    // Closed models are skipped; a model that refuses the values because of an unknown id or field
    // is read in full instead.
    for (DatasetModel* m : { m_ss, m_tempSs }) {
        if (m->isOpen() && !m->applyValues(batch.fields, batch.ids, batch.values))
            m->reload(); // a row it does not hold yet: rows came or went
    }
}

// For example, ten requests in one turn of the event loop start one timer and cause one reload.
// The flag is cleared before the reload, so a request made during it schedules another.
void SharedDatasets::requestWatchListRefresh()
{
    if (m_watchListRefreshPending)
        return;
    m_watchListRefreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_watchListRefreshPending = false;
        refreshAfterWatchListBatch();
    });
}

// The same folding as the watch-list request, for the indices.
void SharedDatasets::requestIndexRefresh()
{
    if (m_indexRefreshPending)
        return;
    m_indexRefreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_indexRefreshPending = false;
        refreshAfterIndexBatch();
    });
}

} // namespace tolvanik
