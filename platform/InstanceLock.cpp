// A bound socket in the abstract namespace is a lock that lives in the kernel only and goes with its process
// however it ends, so neither a disk nor a crash is ever left with it.
#include "InstanceLock.h"

#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/ProgramFolder.h"

namespace velta {
namespace {

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr uint64_t kFnvPrime = 0x100000001b3ULL;

bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The scope is a path of any length: its hash keeps the address inside sun_path.
uint64_t ScopeHash(const std::string& scope) {
    uint64_t h = kFnvOffset;
    for (const unsigned char c : scope) h = (h ^ c) * kFnvPrime;
    return h;
}

// The address, its length for bind and connect; false when the name does not fit.
bool LockAddress(const std::string& scope, const std::string& name, sockaddr_un& address, socklen_t& length) {
    char text[sizeof address.sun_path];
    const int n = std::snprintf(text, sizeof text, "velta-recovery/%u/%016" PRIx64 "/%s", static_cast<unsigned>(::getuid()),
                                ScopeHash(scope), name.c_str());
    if (n <= 0 || static_cast<size_t>(n) + 1 > sizeof address.sun_path) return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, text, static_cast<size_t>(n));  // sun_path[0] == 0: the abstract namespace
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(n));
    return true;
}

// Who holds a taken address: another user may have bound our name first, and that is not a copy of ours.
bool HeldByThisUser(const sockaddr_un& address, socklen_t length) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    bool ours = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        // A queue full of earlier askers still means a copy is there; it cannot be asked who it is.
        ours = errno == EAGAIN;
    } else {
        ucred peer {};
        socklen_t size = sizeof peer;
        ours = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
    }
    ::close(fd);
    return ours;
}

}  // namespace

std::string LockScope() {
    const std::string runtime = RuntimeFolder();
    return runtime.empty() ? ProgramFolderPath() : runtime;
}

ProcessLock::~ProcessLock() { Release(); }

void ProcessLock::Release() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

LockResult ProcessLock::Acquire(const std::string& scope, const std::string& name) {
    Release();
    sockaddr_un address {};
    socklen_t length = 0;
    if (scope.empty() || !IsPlainName(name) || !LockAddress(scope, name, address, length)) return LockResult::Unavailable;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return LockResult::Unavailable;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const bool taken = errno == EADDRINUSE;
        ::close(fd);
        return taken && HeldByThisUser(address, length) ? LockResult::HeldElsewhere : LockResult::Unavailable;
    }
    // Listening lets a later copy ask who holds the name; nobody is ever accepted.
    if (::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return LockResult::Unavailable;
    }
    m_fd = fd;
    return LockResult::Acquired;
}

bool IsLockHeldElsewhere(const std::string& scope, const std::string& name) {
    ProcessLock probe;
    return probe.Acquire(scope, name) == LockResult::HeldElsewhere;
}

}  // namespace velta
