// Debugger output: standard error when VELTA_DEBUG is set (a user never sees it otherwise), or a test's sink.
#pragma once

#include <functional>

namespace velta {

void DebugOutput(const char* text);

// Replaces the sink (tests capture lines with it); an empty function restores the default.
void SetDebugSink(std::function<void(const char*)> sink);

}  // namespace velta
