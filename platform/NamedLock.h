// Process-wide locks found by name, so two jobs on the same named thing take turns.
#pragma once

#include <memory>
#include <string>

namespace velta {

// Holds the lock of that name from construction to destruction; waits without a time limit.
class ScopedNamedLock {
public:
    explicit ScopedNamedLock(const std::string& name);
    ~ScopedNamedLock();
    ScopedNamedLock(const ScopedNamedLock&) = delete;
    ScopedNamedLock& operator=(const ScopedNamedLock&) = delete;

    struct Entry;

private:
    std::string m_name;
    Entry* m_entry;
};

// How many names have a lock entry now (held or waited for); entries go when the last user leaves.
size_t NamedLockEntryCount();

}  // namespace velta
