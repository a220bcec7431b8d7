// Local calendar time from the C library, or from a test's source.
#include "UiClock.h"

#include <atomic>
#include <ctime>

namespace velta::ui {
namespace {

std::atomic<LocalTimeSource> g_source{nullptr};

}  // namespace

SystemTime GetLocalTime() {
    if (LocalTimeSource source = g_source.load()) return source();
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm local {};
    localtime_r(&ts.tv_sec, &local);
    return SystemTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_wday, local.tm_mday,
                      local.tm_hour,        local.tm_min,     local.tm_sec,  static_cast<int>(ts.tv_nsec / 1000000)};
}

void SetLocalTimeSource(LocalTimeSource source) { g_source.store(source); }

}  // namespace velta::ui
