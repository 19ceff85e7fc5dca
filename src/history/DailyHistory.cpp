/*
 * Moves a stock's daily history between a HistorySource and the t_ls_k table. ImportDailyHistory
 * fetches the last kHistoryDays calendar days. Only for an answer that was read does it delete the
 * stock's rows and insert the new ones, all inside one transaction. ReadStoredHistory gives the
 * rows back as DayRows, newest first.
 */
#include "history/DailyHistory.h"

#include "store/Database.h"

#include <set>

namespace tolvanik {

namespace {

// An empty optional becomes SQL NULL, so a figure the source did not give is stored as NULL, not
// 0.
void bindOptional(Statement& st, int index, const std::optional<double>& value)
{
    if (value)
        st.bind(index, *value);
    else
        st.bindNull(index);
}

} // namespace

HistoryImportResult ImportDailyHistory(
    Database& db, HistorySource& source, const std::string& code, const CivilDate& today)
{
    HistoryImportResult result;
    // The window is today - 60 to today, and both ends are passed to the source.
    DailyHistoryAnswer answer = source.fetchDays(code, AddDays(today, -kHistoryDays), today);
    result.linesSkipped = answer.skippedLines;
    // An unread answer returns before the transaction is opened, so the stored rows stay; a source
    // that gives no reason gets a fixed message.
    if (!answer.read) {
        result.failure = answer.failure.empty() ? "没有取到日线数据" : answer.failure;
        return result;
    }

    Transaction tx(db);
    // The delete and the inserts share tx, so the stock's old rows are replaced as a whole once
    // commit is reached.
    db.prepare("DELETE FROM t_ls_k WHERE code = ?1").bind(1, code).execute();
    auto insert = db.prepare("INSERT INTO t_ls_k (code, ddate, spj, zgj, zdj, kpj, zspj, cjl, cje, zde, zdf, fsl, ce)"
                             " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    // Holds the dates already inserted in this import; the first row for a date wins, and later
    // duplicates are not counted in rowsStored.
    std::set<std::string> stored;
    for (const DayRow& row : answer.days) {
        if (!stored.insert(row.day).second)
            continue; // a date the answer gives twice is stored once
        insert.bind(1, code).bind(2, row.day);
        bindOptional(insert, 3, row.close);
        insert.bind(4, row.high).bind(5, row.low);
        bindOptional(insert, 6, row.open);
        bindOptional(insert, 7, row.previousClose);
        bindOptional(insert, 8, row.volume);
        bindOptional(insert, 9, row.amount);
        bindOptional(insert, 10, row.change);
        bindOptional(insert, 11, row.changePercent);
        bindOptional(insert, 12, row.turnoverRate);
        insert.bind(13, row.range);
        insert.execute();
        ++result.rowsStored;
    }
    tx.commit();
    result.replaced = true;
    return result;
}

std::vector<DayRow> ReadStoredHistory(Database& db, const std::string& code)
{
    // cdate(ddate) sorts by the date rather than by the stored text, and ddate and then id break
    // ties. The columns come in a different order from DayRow's fields, so the indices below
    // follow the SELECT.
    auto st = db.prepare("SELECT ddate, spj, zgj, zdj, kpj, zspj, zde, zdf, fsl, cjl, cje, ce FROM t_ls_k"
                         " WHERE code = ?1 ORDER BY cdate(ddate) DESC, ddate DESC, id DESC");
    st.bind(1, code);
    std::vector<DayRow> days;
    while (st.step()) {
        DayRow row;
        row.day = st.text(0);
        row.close = st.optionalReal(1);
        row.high = st.real(2);
        row.low = st.real(3);
        row.open = st.optionalReal(4);
        row.previousClose = st.optionalReal(5);
        row.change = st.optionalReal(6);
        row.changePercent = st.optionalReal(7);
        row.turnoverRate = st.optionalReal(8);
        row.volume = st.optionalReal(9);
        row.amount = st.optionalReal(10);
        row.range = st.real(11);
        days.push_back(std::move(row));
    }
    return days;
}

} // namespace tolvanik
