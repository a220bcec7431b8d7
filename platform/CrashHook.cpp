// Ends the process after the installed crash hook has had its say.
#include "CrashHook.h"

#include <atomic>
#include <cstdlib>

namespace velta {
namespace {

std::atomic<CrashHook> g_hook{nullptr};

}  // namespace

void SetCrashHook(CrashHook hook) { g_hook.store(hook); }

void RaiseProcessException(uint32_t code) {
    if (CrashHook hook = g_hook.load()) hook(code);
    std::abort();
}

}  // namespace velta
