// pread loops over a descriptor opened O_RDONLY: the program never writes to what it recovers from.
#include "ReadOnlyFile.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velta {

bool ReadOnlyFile::Open(const std::string& path) {
    Close();
    if (path.empty()) return false;
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return m_fd >= 0;
}

void ReadOnlyFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

int64_t ReadOnlyFile::ReadAt(void* buffer, size_t length, uint64_t byteOffset) const {
    if (m_fd < 0) return -1;
    if (byteOffset > static_cast<uint64_t>(INT64_MAX)) return -1;
    size_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < length) {
        const ssize_t n = ::pread(m_fd, out + done, length - done, static_cast<off_t>(byteOffset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? static_cast<int64_t>(done) : -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

bool ReadOnlyFile::SizeBytes(uint64_t& out) const {
    out = 0;
    if (m_fd < 0) return false;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) return false;
    if (S_ISBLK(st.st_mode)) {
        uint64_t bytes = 0;
        if (::ioctl(m_fd, BLKGETSIZE64, &bytes) != 0) return false;
        out = bytes;
        return true;
    }
    if (!S_ISREG(st.st_mode)) return false;
    out = static_cast<uint64_t>(st.st_size);
    return true;
}

bool ReadOnlyFile::IsBlockDevice() const {
    struct stat st {};
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISBLK(st.st_mode);
}

uint32_t ReadOnlyFile::LogicalSectorSize() const {
    if (!IsBlockDevice()) return 512;
    int size = 0;
    if (::ioctl(m_fd, BLKSSZGET, &size) != 0 || size <= 0) return 512;
    return static_cast<uint32_t>(size);
}

uint64_t ReadOnlyFile::DeviceNumber() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISBLK(st.st_mode)) return 0;
    return static_cast<uint64_t>(st.st_rdev);
}

}  // namespace velta
