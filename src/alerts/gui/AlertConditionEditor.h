#pragma once

#include "alerts/AlertQuotePanel.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace tolvanik {

class AlertConditionModel;
class Database;

// "预警条件设置": edits the shared current alert record for the selected watch-list stock, with
// the stock's figures in the panel "实时行情" above, a live refresh of them and suggested values.
// Closing it drops what has not been posted.
class AlertConditionEditor final : public QDialog {
    Q_OBJECT

public:
    // The watch-list row (t_ss id) selected in the main window, if any.
    using SelectedStock = std::function<std::optional<std::int64_t>()>;

    AlertConditionEditor(AlertConditionModel* conditions, Database* db, std::string quoteBaseUrl,
        SelectedStock selectedStock, QWidget* parent = nullptr);

    // Shows the editor (modeless) on the current record: the first showing binds the record to the
    // selected stock and fills the panel; while it is open it is only brought to the front.
    void showForCurrentRecord();
    // "刷新": one quote of the code shown, fetched off the GUI thread.
    void refreshQuote();
    // "智能推荐".
    void suggestValues();
    bool isRefreshing() const { return m_refreshing; }

signals:
    // A refreshed quote has been written into the panel.
    void quoteRefreshed();

public slots:
    // Closing (the frame's close button or Escape) drops the pending changes.
    void reject() override;

private:
    struct Binding {
        const char* column;
        QLineEdit* edit;
    };
    struct FlagBinding {
        const char* column;
        QCheckBox* box;
    };

    QWidget* buildQuotePanel();
    QWidget* buildConditions();
    QWidget* buildBottomPanel();
    QLineEdit* bindEdit(const char* column, const char* objectName);
    QCheckBox* bindFlag(const char* column, const char* caption, const char* objectName);
    QLabel* valueLabel(const char* objectName);
    void readRecord();
    void showPanel(const AlertEditorPanel& panel);
    void showFigures(const AlertQuoteFigures& figures);

    AlertConditionModel* m_conditions;
    Database* m_db;
    std::string m_quoteUrl;
    SelectedStock m_selectedStock;
    std::vector<Binding> m_edits;
    std::vector<FlagBinding> m_flags;
    QLineEdit* m_code = nullptr;
    QToolButton* m_refresh = nullptr;
    QToolButton* m_suggest = nullptr;
    // Quote panel values, by what they show.
    QLabel* m_latest = nullptr;
    QLabel* m_changePercent = nullptr;
    QLabel* m_change = nullptr;
    QLabel* m_open = nullptr;
    QLabel* m_high = nullptr;
    QLabel* m_low = nullptr;
    QLabel* m_amplitude = nullptr;
    QLabel* m_previousClose = nullptr;
    QLabel* m_limitUp = nullptr;
    QLabel* m_limitDown = nullptr;
    QLabel* m_turnover = nullptr;
    QLabel* m_volume = nullptr;
    QLabel* m_cost = nullptr;
    QLabel* m_breakEven = nullptr;
    QLabel* m_loss2 = nullptr;
    QLabel* m_profit3 = nullptr;
    bool m_refreshing = false;
    bool m_placed = false;
};

} // namespace tolvanik
