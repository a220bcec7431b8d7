// The non-continuable process exception: the application shell installs the hook that reports the crash.
#pragma once

#include <cstdint>

namespace velta {

constexpr uint32_t kOutOfMemoryException = 0xE0000001;

using CrashHook = void (*)(uint32_t code);
void SetCrashHook(CrashHook hook);

// Calls the hook, then ends the process; never returns.
[[noreturn]] void RaiseProcessException(uint32_t code);

}  // namespace velta
