// flock on a private lock file: the lock goes with the process however it ends, so a crash never leaves it held.
#include "InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ProgramFolder.h"

namespace velta {
namespace {

bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool IsFolder(const char* path) {
    struct stat st {};
    return path != nullptr && path[0] == '/' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// A descriptor of the lock file, or -1.
int OpenLockFile(const std::string& folder, const std::string& name) {
    if (folder.empty() || !IsPlainName(name)) return -1;
    const std::string path = folder + "/" + name + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::string LockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsFolder(runtime)) return runtime;
    return ProgramFolder();
}

ProcessLock::~ProcessLock() { Release(); }

void ProcessLock::Release() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

LockResult ProcessLock::Acquire(const std::string& folder, const std::string& name) {
    Release();
    const int fd = OpenLockFile(folder, name);
    if (fd < 0) return LockResult::Unavailable;
    int rc;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? LockResult::HeldElsewhere : LockResult::Unavailable;
    }
    m_fd = fd;
    return LockResult::Acquired;
}

bool IsLockHeldElsewhere(const std::string& folder, const std::string& name) {
    ProcessLock probe;
    return probe.Acquire(folder, name) == LockResult::HeldElsewhere;
}

}  // namespace velta
