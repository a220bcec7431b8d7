// Fills a report list with Name/Value rows.
#include "views/properties/PropertyList.h"

#include <QHeaderView>

#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"

using namespace velta::ui;

namespace {

// Rebuilds a tree widget as a flat two-column table, replacing the rows it held, so the same list
// can be filled again.
constexpr int kNameColumnText = 61370;   // "Name"
constexpr int kValueColumnText = 61420;  // "Value"
constexpr int kColumnWidth = 200;

}  // namespace

void ShowPropertyRows(QTreeWidget& list, const PropertyRows& rows) {
    list.clear();
    list.setColumnCount(2);
    list.setHeaderLabels({Qs(LoadStr(kNameColumnText)), Qs(LoadStr(kValueColumnText))});
    list.header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Otherwise the last column would stretch and ignore the width set below.
    list.header()->setStretchLastSection(false);
    list.setColumnWidth(0, kColumnWidth);
    list.setColumnWidth(1, kColumnWidth);
    list.setRootIsDecorated(false);
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    // The list owns the added items; clear() or its destruction deletes them.
    for (const auto& [name, value] : rows) list.addTopLevelItem(new QTreeWidgetItem({Qs(name), Qs(value)}));
}
