// GetSysColor: the classic system colours the owner-drawn controls paint with, fixed so that pictures do not
// follow whatever desktop theme runs the tests.
#pragma once

#include "platform/ui/WinTypes.h"

namespace velta::ui {

enum SysColorIndex {
    COLOR_MENU = 4,
    COLOR_WINDOW = 5,
    COLOR_WINDOWTEXT = 8,
    COLOR_BTNFACE = 15,
};

constexpr ColorRef GetSysColor(int index) {
    switch (index) {
    case COLOR_MENU: return RGB(240, 240, 240);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    default: return RGB(0, 0, 0);
    }
}

}  // namespace velta::ui
