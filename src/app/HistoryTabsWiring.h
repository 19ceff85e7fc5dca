#pragma once

namespace tolvanik {

class MainWindow;

// Joins the bottom panel's history tabs to the watch list and the status bar: a watch-list row
// made current, by a click or by the keyboard, switches both tabs to its stock; the tabs work on
// the selected stock; what they report shows in the status bar's third panel.
void ConnectHistoryTabs(MainWindow& main);

} // namespace tolvanik
