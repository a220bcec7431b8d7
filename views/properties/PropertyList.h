// The report list both properties dialogs show: "Name" and "Value" columns of 200 pixels and one line a row.
#pragma once

#include <QTreeWidget>

#include "views/properties/PropertyRows.h"

void ShowPropertyRows(QTreeWidget& list, const PropertyRows& rows);
