#pragma once

#include <QObject>
#include <QString>

namespace tolvanik {

class MainWindow;
class ShortSettingsForm;
class StockSettingsDialog;

// The commands that change the watch list: add a master-list stock ("加入自选", double-click),
// edit a stock's settings ("预警修改"), remove one ("移出自选", "移除自选股"), empty the list
// ("清空所有自选股"), and the grid's "选择"/"抖动" check boxes. After each change every window
// that shows the list re-reads it.
class WatchListCommands final : public QObject {
    Q_OBJECT

public:
    WatchListCommands(MainWindow& window, QString quoteUrl);

    // The stock selected in the master list: "已添加" when it is listed, else the settings
    // dialog in add mode. Either way monitoring is on afterwards.
    void addSelectedStock();
    void addStock(const QString& code, const QString& name);
    // The settings dialog in edit mode for the selected watch-list row; monitoring is on afterwards.
    void editSelectedStock();
    void removeSelectedStock();
    void clearWatchList();
    // The short settings form, behind a button that is never shown.
    void showShortSettingsForm();

    // Made when first needed and kept.
    StockSettingsDialog* settingsDialog();
    ShortSettingsForm* shortSettingsForm();

private:
    void showChanges();

    MainWindow& m_window;
    QString m_quoteUrl;
    StockSettingsDialog* m_settings = nullptr;
    ShortSettingsForm* m_shortForm = nullptr;
};

} // namespace tolvanik
