// File handles over POSIX descriptors.
#include "CFileHandle.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Wraps one POSIX descriptor, where a negative value means closed. Write and WriteLine go through
// WriteAll and move the file position, while WriteAt hands its own offset to pwrite. The writers
// loop until the whole buffer is out, so a false answer can still leave part of it in the file.
bool WriteAll(int fd, const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        const ssize_t n = ::write(fd, p, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        // A write may take less than asked: 1000 of 4096 bytes leaves 3096, starting at p + 1000.
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool CFileHandle::Open(int mode, const char* path) {
    // Closing first means a bad mode or null path also leaves the handle closed.
    Close();
    int flags = 0;
    switch (mode) {
    case kFileOpenRead: flags = O_RDONLY; break;
    case kFileOpenWrite: flags = O_WRONLY; break;
    case kFileOpenReadWrite: flags = O_RDWR; break;
    // A file the program creates is never reached through a symbolic link planted at its path.
    case kFileCreateAlways: flags = O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW; break;
    case kFileOpenAlways: flags = O_RDWR | O_CREAT | O_NOFOLLOW; break;
    default: return false;
    }
    if (path == nullptr) return false;
    m_fd = ::open(path, flags | O_CLOEXEC, 0666);
    return m_fd >= 0;
}

bool CFileHandle::Close() {
    if (m_fd < 0) return true;
    const int rc = ::close(m_fd);
    // Reset even when close fails, so the number is not closed twice.
    m_fd = -1;
    return rc == 0;
}

bool CFileHandle::Sync() { return m_fd >= 0 && ::fdatasync(m_fd) == 0; }

bool CFileHandle::Write(uint32_t byteCount, const void* buffer) {
    if (m_fd < 0) return false;
    return WriteAll(m_fd, buffer, byteCount);
}

bool CFileHandle::WriteAt(uint64_t byteOffset, uint32_t byteCount, const void* buffer) {
    // Subtracting on the right keeps the check itself from overflowing.
    if (m_fd < 0 || byteOffset > static_cast<uint64_t>(INT64_MAX) - byteCount) return false;
    const auto* p = static_cast<const uint8_t*>(buffer);
    uint64_t at = byteOffset;
    size_t left = byteCount;
    while (left > 0) {
        const ssize_t n = ::pwrite(m_fd, p, left, static_cast<off_t>(at));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        p += n;
        at += static_cast<uint64_t>(n);
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool CFileHandle::WriteLine(uint32_t length, const char* text) {
    if (length == 0) return true;
    if (m_fd < 0 || !WriteAll(m_fd, text, length)) return false;
    // Only a full CRLF counts as a line end: "a\n" becomes "a\n\r\n".
    if (length >= 2 && text[length - 2] == '\r' && text[length - 1] == '\n') return true;
    return WriteAll(m_fd, "\r\n", 2);
}
