#pragma once

#include "alerts/AlertSuggestion.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvanik {

class Database;

// A column of t_yj (all but id, in table order) with the caption of the control that edits it;
// columns without a control carry their own name as caption.
struct AlertColumn {
    const char* name;
    const char* caption;
    enum class Kind { Text, Number, Flag } kind;
};
const std::vector<AlertColumn>& AlertColumns();
// Position of a column in AlertColumns(), or -1.
int AlertColumnIndex(std::string_view name);

// One stored record: id and the values of AlertColumns() as text ("" for empty, flags "0"/"1").
struct AlertConditionRow {
    std::int64_t id = 0;
    std::vector<std::string> values;
    const std::string& value(std::string_view column) const;
};

enum class AlertRecordState {
    Browse, // no pending changes
    Edit, // the current record is being changed
    Append, // a new record not yet stored
};

struct AlertOutcome {
    std::string error; // for the user; empty when it worked
    bool ok() const { return error.empty(); }
};

// The alert conditions of t_yj as the management grids and the editor share them: the rows in id
// order, one current row and an edit buffer for it. Nothing reaches the table before post(),
// which binds every value as a parameter. Moving to another row or starting a new record posts a
// changed record first (an unchanged one is dropped); cancel() drops the pending changes.
// Database errors are thrown as DatabaseError.
class AlertConditionList final {
public:
    explicit AlertConditionList(Database& db);

    // Every row of t_yj in id order, read afresh (the grids' rows).
    std::vector<AlertConditionRow> rows() const;
    std::optional<std::int64_t> currentId() const { return m_currentId; }
    AlertRecordState state() const { return m_state; }
    bool modified() const { return m_modified; }

    // Makes the row with this id current (the grids' selection); a changed record is posted
    // first, and when that is refused nothing moves.
    AlertOutcome select(std::int64_t id);
    // "增加": posts a changed record, then starts a new, empty one.
    AlertOutcome append();
    // "修改": puts the current record into edit state; with no rows it starts a new one.
    AlertOutcome edit();
    // Stores the pending record (INSERT for a new one, UPDATE otherwise). A value that is not a
    // number is refused with a message naming its caption ("涨过开盘价不是数字"); the record
    // then stays in its state with what was typed.
    AlertOutcome post();
    // Closing the editor: pending changes are lost, a new record disappears.
    void cancel();
    // "删除": deletes the current record at once (a new record is only dropped); on an empty
    // list "没有可删除的记录".
    AlertOutcome deleteCurrent();

    // The value shown for a column: the pending record's, else the current row's.
    std::string value(std::string_view column) const;
    // Sets a value of the pending record; in browse state the current record goes into edit
    // state first (a new one on an empty list), as typing into a bound control does.
    void setValue(std::string_view column, std::string text);
    void setFlag(std::string_view column, bool on) { setValue(column, on ? "1" : "0"); }

    // The editor's showing: the record belongs to this watch-list stock.
    void bindToStock(const std::string& code, const std::string& name);
    // "智能推荐": the planned prices (mcj, mrj) come from the record itself, the rest from the
    // watch-list figures given; the suggested values go into the pending record.
    void suggest(SuggestionInputs watchListFigures);

private:
    std::optional<AlertConditionRow> load(std::int64_t id) const;
    AlertOutcome leavePending();
    void startEdit();

    Database& m_db;
    std::optional<std::int64_t> m_currentId;
    AlertRecordState m_state = AlertRecordState::Browse;
    bool m_modified = false;
    std::vector<std::string> m_buffer; // values of AlertColumns() while editing or appending
    std::optional<std::int64_t> m_beforeAppend; // the row current when a new record was started
};

inline constexpr const char* kNothingToDeleteMessage = "没有可删除的记录";

} // namespace tolvanik
