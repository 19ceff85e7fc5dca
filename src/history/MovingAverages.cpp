/*
 * Computes average closes from t_ls_k and keeps seven of them per stock in t_k. One prepared AVG
 * query is rebound by averageWith for each stock and window, and is reset after each use.
 * UpdateMovingAverages walks the t_ss watch list in one transaction, updating each stock's t_k row
 * or inserting it when absent. ReadMovingAverages reads a row back in the same column order.
 */
#include "history/MovingAverages.h"

#include "store/Database.h"
#include "store/Number.h"

#include <array>

namespace tolvanik {

namespace {

// Kept in the same order as valuesOf and the k5..k60 columns, so index i pairs a window with its
// field and with parameter ?(i+3).
constexpr std::array<int, 7> kWindowDays = { 5, 10, 15, 20, 25, 30, 60 };

std::array<double*, 7> valuesOf(MovingAverages& a) { return { &a.k5, &a.k10, &a.k15, &a.k20, &a.k25, &a.k30, &a.k60 }; }

std::string averageWith(Statement& st, const std::string& code, int days, const CivilDate& today)
{
    // The bounds are today - days and today, both included: days = 5 covers six calendar days.
    st.bind(1, code).bind(2, FormatCivilDate(AddDays(today, -days))).bind(3, FormatCivilDate(today));
    std::string result = st.step() ? st.text(0) : std::string();
    // The reset lets the same statement be bound again for the next window or stock.
    st.reset();
    // avg over no rows is NULL, which reads as empty text and is reported as "0".
    return result.empty() ? "0" : result;
}

Statement prepareAverage(Database& db)
{
    // cdate() reads a stored day as an ISO date, so the bounds compare as dates, not as texts.
    return db.prepare("SELECT avg(spj) AS spj FROM t_ls_k WHERE code = ?1 AND cdate(ddate) BETWEEN ?2 AND ?3");
}

} // namespace

std::string AverageClose(Database& db, const std::string& code, int days, const CivilDate& today)
{
    Statement st = prepareAverage(db);
    return averageWith(st, code, days, today);
}

std::vector<MovingAverages> UpdateMovingAverages(Database& db, const std::string& code, const CivilDate& today)
{
    Transaction tx(db);
    auto stocks = code.empty() ? db.prepare("SELECT code, name FROM t_ss ORDER BY id")
                               : db.prepare("SELECT code, name FROM t_ss WHERE code = ?1 ORDER BY id");
    if (!code.empty())
        stocks.bind(1, code);
    Statement average = prepareAverage(db);
    auto existing = db.prepare("SELECT 1 FROM t_k WHERE code = ?1");
    auto update = db.prepare("UPDATE t_k SET name = ?2, k5 = ?3, k10 = ?4, k15 = ?5, k20 = ?6, k25 = ?7, k30 = ?8,"
                             " k60 = ?9 WHERE code = ?1");
    auto insert = db.prepare("INSERT INTO t_k (code, name, k5, k10, k15, k20, k25, k30, k60)"
                             " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");

    std::vector<MovingAverages> written;
    while (stocks.step()) {
        MovingAverages a;
        a.code = stocks.text(0);
        a.name = stocks.text(1);
        const auto values = valuesOf(a);
        for (std::size_t i = 0; i < kWindowDays.size(); ++i)
            *values[i] = ParseDecimal(averageWith(average, a.code, kWindowDays[i], today)).value_or(0);

        existing.bind(1, a.code);
        // existing decides between update and insert; the reset frees it for the next stock.
        const bool found = existing.step();
        existing.reset();
        Statement& write = found ? update : insert;
        write.bind(1, a.code);
        // A NULL name in t_ss stays NULL in t_k instead of becoming an empty text.
        if (stocks.isNull(1))
            write.bindNull(2);
        else
            write.bind(2, a.name);
        for (std::size_t i = 0; i < values.size(); ++i)
            write.bind(static_cast<int>(i) + 3, *values[i]);
        write.execute();
        written.push_back(std::move(a));
    }
    tx.commit();
    return written;
}

std::optional<MovingAverages> ReadMovingAverages(Database& db, const std::string& code)
{
    // If the code has several rows, ORDER BY id LIMIT 1 takes the one with the lowest id; result
    // columns 2 to 8 map to k5 through k60.
    auto st = db.prepare("SELECT code, name, k5, k10, k15, k20, k25, k30, k60 FROM t_k WHERE code = ?1 ORDER BY id"
                         " LIMIT 1");
    st.bind(1, code);
    if (!st.step())
        return std::nullopt;
    MovingAverages a;
    a.code = st.text(0);
    a.name = st.text(1);
    const auto values = valuesOf(a);
    for (std::size_t i = 0; i < values.size(); ++i)
        *values[i] = st.real(static_cast<int>(i) + 2);
    return a;
}

} // namespace tolvanik
