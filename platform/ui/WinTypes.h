// Windows colour values and the program's private message numbers; the dialog results come with the template types.
#pragma once

#include <QColor>
#include <cstdint>

#include "platform/ui/types/DlgTemplate.h"

namespace velta::ui {

// A Windows colour value: 0x00BBGGRR.
using ColorRef = uint32_t;

constexpr ColorRef RGB(unsigned r, unsigned g, unsigned b) {
    return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}

// Red sits in the low byte: swapping the channels here is the classic mistake.
inline QColor FromColorRef(ColorRef c) {
    return QColor(static_cast<int>(c & 0xFFu), static_cast<int>((c >> 8) & 0xFFu), static_cast<int>((c >> 16) & 0xFFu));
}

inline ColorRef ToColorRef(const QColor& c) { return RGB(static_cast<unsigned>(c.red()), static_cast<unsigned>(c.green()), static_cast<unsigned>(c.blue())); }

// Private window messages exchanged between the program's windows.
inline constexpr unsigned WM_THUMBNAIL_CACHE_HINT = 1124;
inline constexpr unsigned WM_SELECTION_CHANGED = 2024;
inline constexpr unsigned WM_PARTITION_OPTION_CHANGED = 2025;
inline constexpr unsigned WM_TAB_CHANGED = 2025;
inline constexpr unsigned WM_DEVICE_VIEW_SCROLLED = 9000;
inline constexpr unsigned WM_DEVICE_SELCHANGED = 9001;
inline constexpr unsigned WM_DEVICE_DBLCLK = 9002;
inline constexpr unsigned WM_DEVICE_RCLICK = 9003;
inline constexpr unsigned WM_SHOW_HELP_TOPIC = 0x800A;

}  // namespace velta::ui
