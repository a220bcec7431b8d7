// The user-interface clock: the wrapping millisecond tick and the local calendar time, both replaceable by tests.
#pragma once

#include <cstdint>

#include "platform/Clock.h"

namespace velta::ui {

struct SystemTime {
    int year = 0;
    int month = 0;  // 1..12
    int dayOfWeek = 0;  // 0 Sunday
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

// GetTickCount: the process-wide tick (velta::TickCountMs, which tests replace with velta::SetTickSource).
inline uint32_t GetTickCount() { return velta::TickCountMs(); }
// Milliseconds from start to now across a wrap of the 32-bit tick.
inline uint32_t TicksSince(uint32_t start) { return GetTickCount() - start; }

// GetLocalTime: the local calendar time.
SystemTime GetLocalTime();
using LocalTimeSource = SystemTime (*)();
// nullptr restores the system clock.
void SetLocalTimeSource(LocalTimeSource source);

}  // namespace velta::ui
