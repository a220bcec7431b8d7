// The pre-order walk of a folder model that wraps at its end, fetching lazy children on the way without expanding
// anything in a view.
#pragma once

#include <QModelIndex>

class QAbstractItemModel;

// The first child of the item, else its next sibling, else the next sibling of its nearest ancestor that has one;
// past the last item the first top-level item. An invalid item gives the first top-level item.
QModelIndex NextTreeItem(QAbstractItemModel& model, const QModelIndex& item);
