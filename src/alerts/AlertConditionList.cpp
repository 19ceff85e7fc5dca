/*
 * Edits rows of the t_yj alert-condition table through a cursor that is in one of three states:
 * Browse, Edit or Append. A fixed column table gives each column's name, caption and kind, and its
 * order sets the index of each value in a loaded row and in the edit buffer. Edits collect in a
 * buffer of one string per column. post checks the number columns, then writes the buffer with an
 * INSERT or UPDATE inside a transaction. Selecting another row, appending, or deleting first
 * settles any pending edit: a modified buffer is posted, while an unmodified one is dropped
 * without posting.
 */
#include "alerts/AlertConditionList.h"

#include "alerts/AlertPrices.h"
#include "stocks/SettingValue.h"
#include "store/Database.h"
#include "store/Number.h"

namespace tolvanik {

namespace {

using Kind = AlertColumn::Kind;

// Names are joined in table order. The SELECTs and the INSERT depend on that order, so value i
// always maps to column i+1 of the result, since column 0 is id.
std::string columnList()
{
    std::string s;
    for (const auto& c : AlertColumns())
        s += std::string(s.empty() ? "" : ", ") + c.name;
    return s;
}

} // namespace

const std::vector<AlertColumn>& AlertColumns()
{
    // Each kind decides how post binds a column: Text as a string or NULL, Number as a number or
    // NULL, and Flag as 0 or 1.
    static const std::vector<AlertColumn> columns = {
        { "code", "代码", Kind::Text },
        { "name", "名称", Kind::Text },
        { "tf", "启用", Kind::Flag },
        { "zgkpj", "涨过开盘价", Kind::Number },
        { "zgkpjzf", "涨过开盘价涨幅", Kind::Number },
        { "zgcbj", "涨过成本价", Kind::Number },
        { "zglr", "涨过利润", Kind::Number },
        { "yllrbl", "涨过利润涨幅", Kind::Number },
        { "zjzgj", "与当天最高价差额", Kind::Number },
        { "zbl1", "1分钟涨比例", Kind::Number },
        { "zbl3", "3分钟连涨比例", Kind::Number },
        { "zbl5", "5分钟连涨比例", Kind::Number },
        { "dpkpj", "跌破开盘价", Kind::Number },
        { "dpkpjzf", "跌破开盘价涨幅", Kind::Number },
        { "dpcbj", "跌破成本价", Kind::Number },
        { "dplr", "跌破利润", Kind::Number },
        { "kblrbl", "跌破利润涨幅", Kind::Number },
        { "zjzdj", "与当天最低价差额", Kind::Number },
        { "dbl1", "1分钟跌比例", Kind::Number },
        { "dbl3", "3分钟连跌比例", Kind::Number },
        { "dbl5", "5分钟连跌比例", Kind::Number },
        { "dtjce", "与跌停价差额", Kind::Number },
        { "mcjce", "与卖出价差额", Kind::Number },
        { "mrjce", "与买入价差额", Kind::Number },
        { "mcj", "拟卖出价", Kind::Number },
        { "mrj", "拟买入价", Kind::Number },
        { "cxg_tf", "创新高", Kind::Flag },
        { "cxd_tf", "创新低", Kind::Flag },
        { "zgcbjbl", "zgcbjbl", Kind::Number },
        { "dpcbjbl", "dpcbjbl", Kind::Number },
    };
    return columns;
}

// This is a linear search and returns −1 for a name not in the table.
int AlertColumnIndex(std::string_view name)
{
    const auto& columns = AlertColumns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (name == columns[i].name)
            return static_cast<int>(i);
    }
    return -1;
}

const std::string& AlertConditionRow::value(std::string_view column) const
{
    static const std::string none;
    const int i = AlertColumnIndex(column);
    // An unknown column or a short values vector yields a static empty string, so the returned
    // reference never dangles.
    return i < 0 || static_cast<std::size_t>(i) >= values.size() ? none : values[static_cast<std::size_t>(i)];
}

AlertConditionList::AlertConditionList(Database& db)
    : m_db(db)
{
    // The cursor starts on the lowest id, or on no row when the table is empty.
    auto first = m_db.prepare("SELECT id FROM t_yj ORDER BY id LIMIT 1");
    if (first.step())
        m_currentId = first.integer(0);
}

std::vector<AlertConditionRow> AlertConditionList::rows() const
{
    auto st = m_db.prepare("SELECT id, " + columnList() + " FROM t_yj ORDER BY id");
    std::vector<AlertConditionRow> out;
    const int count = static_cast<int>(AlertColumns().size());
    while (st.step()) {
        AlertConditionRow row;
        row.id = st.integer(0);
        for (int c = 0; c < count; ++c)
            row.values.push_back(StoredValueText(st, c + 1));
        out.push_back(std::move(row));
    }
    return out;
}

std::optional<AlertConditionRow> AlertConditionList::load(std::int64_t id) const
{
    auto st = m_db.prepare("SELECT id, " + columnList() + " FROM t_yj WHERE id = ?1");
    st.bind(1, id);
    if (!st.step())
        return std::nullopt;
    AlertConditionRow row;
    row.id = id;
    for (int c = 0; c < static_cast<int>(AlertColumns().size()); ++c)
        row.values.push_back(StoredValueText(st, c + 1));
    return row;
}

AlertOutcome AlertConditionList::leavePending()
{
    // If post fails, its error is returned and the edit stays pending, so the caller does not move
    // away.
    if (m_state == AlertRecordState::Browse)
        return {};
    if (m_modified)
        return post();
    cancel();
    return {};
}

AlertOutcome AlertConditionList::select(std::int64_t id)
{
    // Because it returns before settling anything, the buffer of the row being edited is kept as
    // it is.
    if (m_state == AlertRecordState::Edit && m_currentId == id)
        return {}; // the same row: nothing moves, nothing is posted
    if (auto left = leavePending(); !left.ok())
        return left;
    // An id with no row leaves the current row unchanged, yet the call still reports success.
    if (load(id))
        m_currentId = id;
    return {};
}

AlertOutcome AlertConditionList::append()
{
    if (auto left = leavePending(); !left.ok())
        return left;
    // This is kept so that cancel can return to the row that was current before the append.
    m_beforeAppend = m_currentId;
    // A new record starts with every column empty and every flag set to "0".
    m_buffer.assign(AlertColumns().size(), std::string());
    for (std::size_t i = 0; i < AlertColumns().size(); ++i) {
        if (AlertColumns()[i].kind == Kind::Flag)
            m_buffer[i] = "0";
    }
    m_state = AlertRecordState::Append;
    m_modified = false;
    return {};
}

void AlertConditionList::startEdit()
{
    // When there is no current row, or it has been deleted, editing falls back to appending a new
    // record.
    auto row = m_currentId ? load(*m_currentId) : std::nullopt;
    if (!row) {
        m_currentId.reset();
        append();
        return;
    }
    m_buffer = row->values;
    m_state = AlertRecordState::Edit;
    m_modified = false;
}

AlertOutcome AlertConditionList::edit()
{
    if (m_state != AlertRecordState::Browse)
        return {};
    startEdit();
    return {};
}

AlertOutcome AlertConditionList::post()
{
    if (m_state == AlertRecordState::Browse)
        return {};
    const auto& columns = AlertColumns();
    // Checking happens before the transaction opens. The first non-empty number column that fails
    // to parse returns its caption with the error text, and both the state and the buffer are
    // kept. Text that is only blanks counts as empty.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].kind != Kind::Number)
            continue;
        const auto text = TrimBlanks(m_buffer[i]);
        if (!text.empty() && !ParseDecimal(text))
            return { std::string(columns[i].caption) + "不是数字" };
    }

    Transaction tx(m_db);
    std::string sql;
    if (m_state == AlertRecordState::Append) {
        std::string marks;
        for (std::size_t i = 0; i < columns.size(); ++i)
            marks += (i ? ", ?" : "?") + std::to_string(i + 1);
        sql = "INSERT INTO t_yj(" + columnList() + ") VALUES(" + marks + ")";
    } else {
        sql = "UPDATE t_yj SET ";
        for (std::size_t i = 0; i < columns.size(); ++i)
            sql += std::string(i ? ", " : "") + columns[i].name + " = ?" + std::to_string(i + 1);
        sql += " WHERE id = ?" + std::to_string(columns.size() + 1);
    }
    auto st = m_db.prepare(sql);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        const std::string& text = m_buffer[i];
        // For a Flag, any text other than empty or "0" binds 1, so both "1" and "yes" give 1.
        switch (columns[i].kind) {
        case Kind::Text:
            if (text.empty())
                st.bindNull(index);
            else
                st.bind(index, text);
            break;
        case Kind::Number:
            st.bindNumberOrNull(index, TrimBlanks(text));
            break;
        case Kind::Flag:
            st.bind(index, !text.empty() && text != "0" ? 1 : 0);
            break;
        }
    }
    if (m_state == AlertRecordState::Edit)
        st.bind(static_cast<int>(columns.size() + 1), *m_currentId);
    st.execute();
    // No changed rows in Edit means the id no longer exists. The message is returned before
    // commit, and the state stays Edit.
    if (m_state == AlertRecordState::Edit && m_db.changes() == 0)
        return { "该记录已被删除" };
    if (m_state == AlertRecordState::Append)
        m_currentId = m_db.lastInsertId();
    tx.commit();
    m_state = AlertRecordState::Browse;
    m_modified = false;
    m_buffer.clear();
    m_beforeAppend.reset();
    return {};
}

void AlertConditionList::cancel()
{
    // Only an append restores the earlier row. After an edit, the current id stays where it was.
    if (m_state == AlertRecordState::Append)
        m_currentId = m_beforeAppend;
    m_state = AlertRecordState::Browse;
    m_modified = false;
    m_buffer.clear();
    m_beforeAppend.reset();
}

AlertOutcome AlertConditionList::deleteCurrent()
{
    if (m_state == AlertRecordState::Append) {
        cancel();
        return {};
    }
    // Any pending edit is dropped rather than posted. A current id whose row has already gone is
    // reported as nothing to delete.
    cancel();
    if (!m_currentId || !load(*m_currentId))
        return { kNothingToDeleteMessage };
    const std::int64_t id = *m_currentId;
    Transaction tx(m_db);
    m_db.prepare("DELETE FROM t_yj WHERE id = ?1").bind(1, id).execute();
    tx.commit();
    // The next row becomes current, or the one before when the last was deleted.
    auto next = m_db.prepare("SELECT id FROM t_yj WHERE id > ?1 ORDER BY id LIMIT 1");
    next.bind(1, id);
    if (next.step()) {
        m_currentId = next.integer(0);
        return {};
    }
    auto before = m_db.prepare("SELECT id FROM t_yj WHERE id < ?1 ORDER BY id DESC LIMIT 1");
    before.bind(1, id);
    // When the table is now empty, there is no current row.
    m_currentId = before.step() ? std::optional<std::int64_t>(before.integer(0)) : std::nullopt;
    return {};
}

std::string AlertConditionList::value(std::string_view column) const
{
    const int i = AlertColumnIndex(column);
    if (i < 0)
        return {};
    // While editing or appending, this reads the unposted buffer. In Browse it reloads the current
    // row from the database on every call.
    if (m_state != AlertRecordState::Browse)
        return m_buffer[static_cast<std::size_t>(i)];
    if (!m_currentId)
        return {};
    auto row = load(*m_currentId);
    return row ? row->values[static_cast<std::size_t>(i)] : std::string();
}

void AlertConditionList::setValue(std::string_view column, std::string text)
{
    const int i = AlertColumnIndex(column);
    if (i < 0)
        return;
    // Writing while in Browse starts an edit of the current row, or an append when there is none.
    // The modified flag then makes the next move post the change.
    if (m_state == AlertRecordState::Browse)
        startEdit();
    m_buffer[static_cast<std::size_t>(i)] = std::move(text);
    m_modified = true;
}

void AlertConditionList::bindToStock(const std::string& code, const std::string& name)
{
    setValue("code", code);
    setValue("name", name);
}

void AlertConditionList::suggest(SuggestionInputs figures)
{
    // The values come from the buffer or the current row, and empty or unparsable text counts as
    // 0. The planned sell and buy prices from mcj and mrj replace whatever the caller passed in.
    auto number = [&](std::string_view column) { return ParseDecimal(TrimBlanks(value(column))).value_or(0.0); };
    figures.plannedSell = number("mcj");
    figures.plannedBuy = number("mrj");
    // Each suggestion goes through setValue, so it marks the record modified and is posted on the
    // next move.
    for (const auto& s : SuggestAlertValues(figures))
        setValue(s.column, FormatPrice(s.value));
}

} // namespace tolvanik
