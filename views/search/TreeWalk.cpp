// Lazy models are asked for more rows before their children are counted.
#include "views/search/TreeWalk.h"

#include <QAbstractItemModel>

QModelIndex NextTreeItem(QAbstractItemModel& model, const QModelIndex& item) {
    if (!item.isValid()) return model.index(0, 0);
    if (model.canFetchMore(item)) model.fetchMore(item);
    if (model.rowCount(item) > 0) return model.index(0, 0, item);
    for (QModelIndex at = item; at.isValid(); at = at.parent()) {
        const QModelIndex parent = at.parent();
        if (at.row() + 1 < model.rowCount(parent)) return model.index(at.row() + 1, 0, parent);
    }
    return model.index(0, 0);
}
