#pragma once

#include <QObject>

namespace tolvanik {

class AlertConditionEditor;
class AlertConditionModel;
class AlertManagementDialog;
class MainWindow;

// The main window's alert commands: "预警设置" and "预警记录" show the alert management, "增加"
// and "修改" under "预警维护" act as its buttons. The menu entries are hidden, so only tests and
// the screenshot tour call them. The windows are made when first needed.
class AlertCommands final : public QObject {
    Q_OBJECT

public:
    explicit AlertCommands(MainWindow& main);

    void showManagement();
    void addCondition();
    void changeCondition();

    // Null until first needed, and while the database is not open.
    AlertConditionModel* conditions() const { return m_conditions; }
    AlertConditionEditor* editor() const { return m_editor; }
    AlertManagementDialog* managementDialog() const { return m_management; }

private:
    bool ensureWindows();

    MainWindow& m_main;
    AlertConditionModel* m_conditions = nullptr;
    AlertConditionEditor* m_editor = nullptr;
    AlertManagementDialog* m_management = nullptr;
};

} // namespace tolvanik
