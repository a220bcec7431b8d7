// Named locks between processes: lock files held with flock, for the single-instance check and the loader probe.
#pragma once

#include <string>

namespace velta {

// Where the lock files live: $XDG_RUNTIME_DIR when it names a folder, else the program folder; empty when neither.
std::string LockFolder();

enum class LockResult {
    Acquired,      // this process holds the lock now
    HeldElsewhere, // another process holds it
    Unavailable,   // no lock file could be had (bad name, no folder, not a plain file)
};

// CreateMutex with initial ownership: the lock is held until the object goes (or the process ends).
class ProcessLock {
public:
    ProcessLock() = default;
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    // name must be a plain file name; the file is folder/name.lock, opened without following links, mode 0600.
    LockResult Acquire(const std::string& folder, const std::string& name);
    void Release();
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Opens the lock and closes it at once: true when another process holds it.
bool IsLockHeldElsewhere(const std::string& folder, const std::string& name);

}  // namespace velta
