#include "GcHeap.h"

#define GC_THREADS
#include <gc.h>

#include <mutex>

namespace velta {

void StartGarbageCollector() {
    static std::once_flag once;
    std::call_once(once, [] {
        GC_INIT();
        GC_allow_register_threads();
    });
}

namespace {

// The collector must start on the main thread, which it then knows by its stack: every program that links this
// file starts it before main, so a first allocation from a worker (in a test, say) never does.
const bool g_startedBeforeMain = (StartGarbageCollector(), true);

}  // namespace

GcThreadScope::GcThreadScope() {
    StartGarbageCollector();
    if (GC_thread_is_registered()) return;
    GC_stack_base base{};
    if (GC_get_stack_base(&base) != GC_SUCCESS) return;
    m_registered = GC_register_my_thread(&base) == GC_SUCCESS;
}

GcThreadScope::~GcThreadScope() {
    if (m_registered) GC_unregister_my_thread();
}

void* GcAllocate(size_t bytes) {
    // A thread that was never registered would crash the collector at its next collection.
    thread_local GcThreadScope registration;
    void* p = GC_MALLOC_UNCOLLECTABLE(bytes != 0 ? bytes : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void GcFree(void* p) noexcept { GC_FREE(p); }

}  // namespace velta
