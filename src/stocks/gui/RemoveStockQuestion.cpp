/*
 * Asks before removing one watch-list row and, on confirmation, removes it with RemoveStock,
 * showing any DatabaseError instead.
 */
#include "stocks/gui/RemoveStockQuestion.h"

#include "stocks/WatchListEditing.h"
#include "store/Database.h"
#include "widgets/MessageBox.h"

#include <QPointer>
#include <QWidget>

namespace tolvanik {

void AskToRemoveStock(QWidget* parent, Database& db, qint64 watchListId, std::function<void()> removed)
{
    // If the parent is destroyed before the answer, the error box gets a null owner. db is
    // captured by reference, so it must outlive the question.
    QPointer<QWidget> owner(parent);
    MessageBox::confirm(
        parent, QStringLiteral("您真的要删除该记录吗？"), [owner, &db, watchListId, removed = std::move(removed)] {
            try {
                RemoveStock(db, watchListId);
            } catch (const DatabaseError& e) {
                MessageBox::critical(owner, QString::fromUtf8(e.what()));
                return;
            }
            if (removed)
                removed();
        });
}

} // namespace tolvanik
