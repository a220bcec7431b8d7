// A registry of reference-counted mutexes keyed by name.
#include "NamedLock.h"

#include <map>
#include <mutex>

namespace velta {

// Gives each name in use one mutex, shared by its holder and those who wait for it. The registry
// mutex guards the map and the counts, but it is not held while waiting for a named mutex, so
// other names are not blocked. A user is counted before it waits and uncounted after it unlocks,
// which keeps the entry alive for as long as anyone still refers to it.
struct ScopedNamedLock::Entry {
    std::mutex mutex;
    size_t users = 0;
};

namespace {

std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, ScopedNamedLock::Entry>& Registry() {
    static std::map<std::string, ScopedNamedLock::Entry> r;
    return r;
}

}  // namespace

ScopedNamedLock::ScopedNamedLock(const std::string& name) : m_name(name) {
    {
        std::lock_guard<std::mutex> guard(RegistryMutex());
        m_entry = &Registry()[name];
        ++m_entry->users;
    }
    m_entry->mutex.lock();
}

ScopedNamedLock::~ScopedNamedLock() {
    m_entry->mutex.unlock();
    std::lock_guard<std::mutex> guard(RegistryMutex());
    if (--m_entry->users == 0) Registry().erase(m_name);
}

size_t NamedLockEntryCount() {
    std::lock_guard<std::mutex> guard(RegistryMutex());
    return Registry().size();
}

}  // namespace velta
