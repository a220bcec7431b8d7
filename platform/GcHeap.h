// Memory from the Boehm collector for the records the design keeps there (the Ext2 descriptor tables and the
// walk's inode and directory-entry records). Allocations are uncollectable and freed explicitly, so only ordinary
// memory may point to them; the collector still has to know every thread that allocates from it.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace velta {

// GC_INIT and GC_allow_register_threads, once per process; the program calls it first thing, from its main thread.
void StartGarbageCollector();

// Registers the calling thread with the collector for the object's lifetime (nothing when it already is).
class GcThreadScope {
public:
    GcThreadScope();
    ~GcThreadScope();
    GcThreadScope(const GcThreadScope&) = delete;
    GcThreadScope& operator=(const GcThreadScope&) = delete;

private:
    bool m_registered = false;
};

// Uncollectable memory; the calling thread is registered until it ends. GcAllocate throws std::bad_alloc.
void* GcAllocate(size_t bytes);
void GcFree(void* p) noexcept;

template <class T>
struct GcAllocator {
    using value_type = T;
    GcAllocator() noexcept = default;
    template <class U>
    GcAllocator(const GcAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(GcAllocate(n * sizeof(T)));
    }
    void deallocate(T* p, size_t) noexcept { GcFree(p); }
    template <class U>
    bool operator==(const GcAllocator<U>&) const noexcept { return true; }
};

template <class T>
using GcVector = std::vector<T, GcAllocator<T>>;

}  // namespace velta
