#include "App/Sources/Sidebar/ItemOrder.h"

#include <QQuickItem>

namespace app {

void ItemOrder::placeBefore(QQuickItem* item, QQuickItem* sibling) {
    if (!item || !sibling || item == sibling || !item->parentItem() || item->parentItem() != sibling->parentItem())
        return;
    item->stackBefore(sibling);
}

} // namespace app
