// The rows of the device view: one line of the table, its text cells, and what a caller passes to add one.
#pragma once

#include <QPixmap>
#include <cstdint>
#include <string>
#include <vector>

// Icon kinds, in the order of the bitmaps given to CDeviceSelectView::LoadRowIcons.
enum DeviceIconKind : int {
    kDeviceIconFloppy = 0,
    kDeviceIconDisk = 1,
    kDeviceIconVolume = 2,
    kDeviceIconLostPartition = 3,
    kDeviceIconImage = 4,
    kDeviceIconPrevious = 5,
    kDeviceIconUsb = 6,
};
inline constexpr int kDeviceIconKinds = 7;

struct DeviceTextCell {
    const QPixmap* icon = nullptr;  // one of the view's icons, or none
    std::string text;
    int width = 0;
};

struct DeviceRow {
    int top = 0;
    int height = 0;
    int selected = 0;
    void* itemData = nullptr;  // the caller's; never read or freed here
    std::vector<DeviceTextCell> cells;

    DeviceRow() { cells.reserve(3); }
    int Width() const {
        int w = 0;
        for (const DeviceTextCell& c : cells) w += c.width;
        return w;
    }
};

struct DeviceRowInfo {
    int iconKind = -1;  // 0 to 6; any other value: no icon
    std::string name;
    uint64_t sizeInSectors = 0;  // 0 leaves the capacity empty
    std::string information;
    void* itemData = nullptr;
};
