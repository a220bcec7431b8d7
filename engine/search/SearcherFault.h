// A searcher's fault costs it the step it failed in, never the whole scan: the one place that catches one. Builds
// that hunt for faults (VELTA_SEE_FAULTS: fuzzing, sanitizer tests) let it through instead.
#pragma once

#include <exception>

#include "platform/Log.h"

template <typename Step>
bool ContainSearcherFault(const char* step, Step&& run) {
#ifdef VELTA_SEE_FAULTS
    (void)step;
    run();
    return true;
#else
    try {
        run();
        return true;
    } catch (const std::exception& e) {
        LogInfo("A searcher failed in %s: %s", step, e.what());
    } catch (...) {
        LogInfo("A searcher failed in %s: unknown exception", step);
    }
    return false;
#endif
}
