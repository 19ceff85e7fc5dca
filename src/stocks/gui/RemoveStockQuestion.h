#pragma once

#include <QtGlobal>

#include <functional>

class QWidget;

namespace tolvanik {

class Database;

// "移出自选": asks "您真的要删除该记录吗？" and on Yes removes the watch-list row with this id and
// its daily history in one go; `removed` runs once the row is gone (also when it was removed
// meanwhile). A database error is shown and changes nothing. Any other answer changes nothing.
void AskToRemoveStock(QWidget* parent, Database& db, qint64 watchListId, std::function<void()> removed);

} // namespace tolvanik
