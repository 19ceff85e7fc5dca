#pragma once

#include <QDialog>

class QTabWidget;
class QTableView;

namespace tolvanik {

class AlertConditionEditor;
class AlertConditionModel;

// "预警管理": every alert condition in two identical tabs, each with "增加", "修改" and "删除"
// over a read-only grid. Both grids and the editor share one current record.
class AlertManagementDialog final : public QDialog {
    Q_OBJECT

public:
    AlertManagementDialog(AlertConditionModel* conditions, AlertConditionEditor* editor, QWidget* parent = nullptr);

    // Shows the dialog (modeless), or brings it to the front when it is already open.
    void showDialog();
    // "增加": starts a new record and shows the editor.
    void addCondition();
    // "修改": the current record (a new one on an empty list) in the editor.
    void changeCondition();
    // "删除": at once, without a question.
    void deleteCondition();

    QTabWidget* tabs() const { return m_tabs; }
    QTableView* grid(int tab) const;

private:
    QWidget* buildTab(const char* pageName, const char* gridName, const char* addName, const char* changeName,
        const char* deleteName);
    void followCurrentRow(int row);
    void report(const QString& message);

    AlertConditionModel* m_conditions;
    AlertConditionEditor* m_editor;
    QTabWidget* m_tabs;
    QTableView* m_grids[2] = {};
    bool m_following = false;
};

} // namespace tolvanik
