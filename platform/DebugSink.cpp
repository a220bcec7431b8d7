// Debugger output: off unless asked for, since users never see it.
#include "DebugSink.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace velta {
namespace {

std::mutex g_sinkMutex;
// A function-local static exists from its first use, so other static objects may call in during
// start-up.
std::function<void(const char*)>& Sink() {
    static std::function<void(const char*)> sink;
    return sink;
}

bool DebugEnabled() {
    // The variable is read once, so later changes have no effect; unset, empty and "0" all mean
    // off.
    static const bool enabled = [] {
        const char* v = std::getenv("VELTA_DEBUG");
        return v != nullptr && *v != 0 && std::strcmp(v, "0") != 0;
    }();
    return enabled;
}

}  // namespace

void DebugOutput(const char* text) {
    {
        std::lock_guard<std::mutex> lock(g_sinkMutex);
        if (Sink()) {
            // Runs with the mutex held, so a sink must not call DebugOutput or SetDebugSink
            // itself.
            Sink()(text);
            return;
        }
    }
    if (DebugEnabled()) {
        const size_t n = std::strlen(text);
        if (::write(2, text, n) < 0) return;
    }
}

void SetDebugSink(std::function<void(const char*)> sink) {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    Sink() = std::move(sink);
}

}  // namespace velta
