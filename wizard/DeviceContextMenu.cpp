// Right-click menus of the device pages: Recover (or Continue on the previous recovery) and Remove where it applies.
#include "wizard/DeviceContextMenu.h"

#include "platform/ui/Resources.h"
#include "wizard/WizardStrings.h"

namespace {
constexpr int kRemoveCommand = 32773;
constexpr int kStrProperties = 61421;
}

std::vector<DeviceMenuItem> DeviceContextMenuItems(DevicePageKind page, bool rowSelected, bool previousRow, bool imageSelected) {
    using velta::ui::LoadStr;
    std::vector<DeviceMenuItem> items;
    const bool previous = page != DevicePageKind::Delete && rowSelected && previousRow;
    switch (page) {
    case DevicePageKind::Delete: items = {{1009, LoadStr(kStrRecover)}}; break;
    case DevicePageKind::LostPartition: items = {{1017, LoadStr(kStrRecover)}}; break;
    case DevicePageKind::Complete:
    case DevicePageKind::LostDisk: {
        const int recover = page == DevicePageKind::Complete ? 1012 : 1015;
        items = {{recover, LoadStr(previous ? kStrContinue : kStrRecover)}};
        if (imageSelected || previous) items.push_back({kRemoveCommand, LoadStr(kStrRemove)});
        break;
    }
    }
    // A disk, volume, image or found-partition row tells where it lies; the previous recovery is no device.
    if (rowSelected && !previous) items.push_back({kDevicePropertiesCommand, LoadStr(kStrProperties)});
    return items;
}
