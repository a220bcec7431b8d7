// The items of a device page's right-click menu, by page and by what is selected.
#pragma once

#include <string>
#include <vector>

struct DeviceMenuItem {
    int command;
    std::string text;
};

enum class DevicePageKind { Delete, Complete, LostDisk, LostPartition };

inline constexpr int kDevicePropertiesCommand = 32776;

// rowSelected: a row is selected; previousRow: it is the "Previous Recovery..." row; imageSelected: it is an image.
std::vector<DeviceMenuItem> DeviceContextMenuItems(DevicePageKind page, bool rowSelected, bool previousRow, bool imageSelected);
