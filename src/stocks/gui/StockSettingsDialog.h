#pragma once

#include "alerts/AlertPrices.h"

#include <QDialog>

#include <string>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tolvanik {

class Database;
class PickerComboBox;
class TextSpinBox;
struct AlertQuoteFigures;

// "设置": cost, shares held, the two alert prices and the turnover figure of one stock. It either
// adds a master-list stock to the watch list or edits a watch-list row; which stock, and which of
// the two, is fixed when the dialog is shown, so selecting other rows meanwhile changes nothing.
// Modeless and made once; showing it while it is open only brings it to the front.
class StockSettingsDialog final : public QDialog {
    Q_OBJECT

public:
    enum class Mode { Add, Edit };

    // db: the GUI thread's connection; quoteUrl: where the open price of a stock being added is asked.
    StockSettingsDialog(Database& db, QString quoteUrl, QWidget* parent = nullptr);

    // Add mode for this master-list stock: every value "0"; one quote of the stock is fetched in
    // the background to fill "开盘" and "最新" (the open stays 0 until it arrives or if it fails).
    void showToAdd(const QString& code, const QString& name);
    // Edit mode for the watch-list row with this id, with its stored values; a row that is gone
    // shows empty values, and "确定" then says so.
    void showToEdit(qint64 watchListId);

    Mode mode() const { return m_mode; }
    // The stock shown: its code, and in edit mode its watch-list row.
    const QString& code() const { return m_code; }
    qint64 watchListId() const { return m_id; }
    // The open the percentage pickers work from.
    double openPrice() const { return m_openPrice; }

    // "确定": checks and writes the values typed; closes when written, else says why and stays.
    void confirm();
    // "移出自选": removes the stock shown from the watch list, after the question; stays open.
    void removeShownStock();
    // A percentage picker's list closed: its alert price from the open.
    void fillFromPercentage(AlertSide side);

signals:
    // A stock was added, changed or removed.
    void watchListChanged();
    // The quote of a stock being added has been shown.
    void quoteShown();

private:
    void buildTopPanel();
    void buildAdvancedGroup();
    void buildBottomPanel();
    void presentAndRaise();
    void fetchQuote(const QString& code);
    void showQuote(const AlertQuoteFigures& figures);
    void setValues(
        const QString& cost, const QString& shares, const QString& rise, const QString& fall, const QString& turnover);

    Database& m_db;
    QString m_quoteUrl;
    Mode m_mode = Mode::Add;
    QString m_code;
    qint64 m_id = -1;
    double m_openPrice = 0;
    int m_showing = 0; // counts showings, so a quote that arrives late for an earlier one is dropped

    QLabel* m_name = nullptr;
    QLabel* m_open = nullptr;
    QLabel* m_latest = nullptr;
    QLineEdit* m_cost = nullptr;
    QLineEdit* m_shares = nullptr;
    QLineEdit* m_rise = nullptr;
    QLineEdit* m_fall = nullptr;
    TextSpinBox* m_turnover = nullptr;
    PickerComboBox* m_risePicker = nullptr;
    PickerComboBox* m_fallPicker = nullptr;
    QAbstractButton* m_remove = nullptr;
    QPushButton* m_confirm = nullptr;
};

} // namespace tolvanik
