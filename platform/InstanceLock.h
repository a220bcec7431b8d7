// Named locks between processes: sockets in the abstract namespace, for the single-instance check and the loader
// probe. Nothing is written on a disk.
#pragma once

#include <string>

namespace velta {

// What sets the copies of the program that see one another's locks apart: the user's runtime folder when there
// is one, else the program folder (named, never made); as the lock files' folder did.
std::string LockScope();

enum class LockResult {
    Acquired,      // this process holds the lock now
    HeldElsewhere, // another process of this user holds it
    Unavailable,   // no lock could be had (bad name, no scope, taken by another user)
};

// CreateMutex with initial ownership: the lock is held until the object goes (or the process ends, however).
class ProcessLock {
public:
    ProcessLock() = default;
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    // name must be a plain file name; the lock is the socket "velta-recovery/UID/<scope's hash>/name".
    LockResult Acquire(const std::string& scope, const std::string& name);
    void Release();
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Takes the lock and lets it go at once: true when another process of this user holds it.
bool IsLockHeldElsewhere(const std::string& scope, const std::string& name);

}  // namespace velta
