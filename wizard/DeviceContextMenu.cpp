// Right-click menus of the device pages: Recover (or Continue on the previous recovery) and Remove where it applies.
#include "wizard/DeviceContextMenu.h"

#include "platform/ui/Resources.h"
#include "wizard/WizardStrings.h"

namespace {
constexpr int kRemoveCommand = 32773;
}

std::vector<DeviceMenuItem> DeviceContextMenuItems(DevicePageKind page, bool rowSelected, bool previousRow, bool imageSelected) {
    using velta::ui::LoadStr;
    switch (page) {
    case DevicePageKind::Delete: return {{1009, LoadStr(kStrRecover)}};
    case DevicePageKind::LostPartition: return {{1017, LoadStr(kStrRecover)}};
    case DevicePageKind::Complete:
    case DevicePageKind::LostDisk: {
        const int recover = page == DevicePageKind::Complete ? 1012 : 1015;
        const bool previous = rowSelected && previousRow;
        std::vector<DeviceMenuItem> items = {{recover, LoadStr(previous ? kStrContinue : kStrRecover)}};
        if (imageSelected || previous) items.push_back({kRemoveCommand, LoadStr(kStrRemove)});
        return items;
    }
    }
    return {};
}
