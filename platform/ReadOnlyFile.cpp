// pread loops over a descriptor opened O_RDONLY: the program never writes to what it recovers from.
#include "ReadOnlyFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace velta {
namespace {

// Direct reads go in pieces of at most this many bytes, through the bounce buffer when the caller's is unaligned.
constexpr size_t kDirectPieceBytes = 1 << 20;
// Largest logical block accepted for direct reads, and also the alignment of the bounce buffer.
// Open admits only powers of two up to this, so one buffer aligned to 64 KiB suits each admitted
// block size, and a piece of 1 MiB is a whole number of blocks.
constexpr uint32_t kMaxDirectBlock = 64 * 1024;

// One aligned buffer a thread, kept for the thread's life: the readers' own buffers rarely meet O_DIRECT's rules.
struct BounceBuffer {
    ~BounceBuffer() { std::free(bytes); }
    void* bytes = nullptr;
};

uint8_t* ThreadBounceBuffer() {
    thread_local BounceBuffer buffer;
    if (buffer.bytes == nullptr && ::posix_memalign(&buffer.bytes, kMaxDirectBlock, kDirectPieceBytes) != 0) {
        // posix_memalign may leave the pointer undefined when it fails. Null makes the next call
        // try again and gives the destructor nothing to free.
        buffer.bytes = nullptr;
    }
    return static_cast<uint8_t*>(buffer.bytes);
}

// EIO is left out because an unreadable sector gives it too; TellGone tells the two apart by
// asking for the size.
bool MeansGone(int error) { return error == ENODEV || error == ENXIO || error == ENOMEDIUM; }

}  // namespace

FileDisk FileDisk::OfDeviceNumber(uint64_t device) {
    const auto dev = static_cast<dev_t>(device);
    const std::string path = "/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev)) + "/size";
    struct stat st {};
    FileDisk disk;
    // The path is kept only if the entry exists now: for device 8:1 that is
    // /sys/dev/block/8:1/size. HasGone can then take a missing entry for a lost disk, while a file
    // system without one stays "not gone".
    if (::stat(path.c_str(), &st) == 0) disk.m_sizePath = path;
    return disk;
}

FileDisk FileDisk::OfPath(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
    return OfDeviceNumber(static_cast<uint64_t>(st.st_dev));
}

bool FileDisk::HasGone() const {
    if (m_sizePath.empty()) return false;
    std::ifstream in(m_sizePath);
    uint64_t sectors = 0;
    return !(in >> sectors) || sectors == 0;
}

bool ReadOnlyFile::Open(const std::string& path) {
    Close();
    if (path.empty()) return false;
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) return false;
    struct stat st {};
    const bool stated = ::fstat(m_fd, &st) == 0;
    if (stated && S_ISREG(st.st_mode)) {
        m_openedFileBytes = static_cast<uint64_t>(st.st_size);
        m_fileDisk = FileDisk::OfDeviceNumber(static_cast<uint64_t>(st.st_dev));
    }
    if (stated && S_ISBLK(st.st_mode)) {
        uint64_t bytes = 0;
        // Called for its side effect: it stores the non-zero size in m_blockDeviceBytes, against
        // which a later size of 0 is recognised as a lost medium.
        SizeBytes(bytes);
        // The block must be a non-zero power of two, as the buffer's alignment has to be a
        // multiple of it: 4096 & 4095 is 0, while 520 & 519 is 512 and rules out direct reads.
        const uint32_t block = LogicalSectorSize();
        // A device that refuses O_DIRECT is read through the page cache, as a file is.
        if (block != 0 && (block & (block - 1)) == 0 && block <= kMaxDirectBlock) {
            m_directFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
            m_directBlock = block;
        }
    }
    return true;
}

void ReadOnlyFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    if (m_directFd >= 0) ::close(m_directFd);
    m_fd = -1;
    m_directFd = -1;
    m_directBlock = 0;
    // A refusal belongs to the device that was open; left set, it would keep the next one from
    // being read directly.
    m_directRefused = false;
    m_blockDeviceBytes = 0;
    m_gone = false;
    m_openedFileBytes = 0;
    m_fileDisk = FileDisk();
}

ReadOnlyFile::ReadOutcome ReadOnlyFile::ReadExact(void* buffer, size_t length, uint64_t byteOffset) const {
    // The limit is tested by subtraction because byteOffset + length could wrap. For lengths up to
    // INT64_MAX this keeps the end of the read within pread's signed offset.
    if (m_fd < 0 || byteOffset > static_cast<uint64_t>(INT64_MAX) - length) return ReadOutcome::kFailed;
    if (Gone()) return ReadOutcome::kGone;
    if (m_directFd >= 0 && !m_directRefused.load(std::memory_order_relaxed)) {
        return TellGone(ReadDirect(buffer, length, byteOffset));
    }
    return TellGone(ReadBuffered(buffer, length, byteOffset));
}

ReadOnlyFile::ReadOutcome ReadOnlyFile::TellGone(ReadOutcome outcome) const {
    // Once marked, later ReadExact calls return kGone before they touch the descriptor.
    if (outcome == ReadOutcome::kGone) m_gone = true;
    if (outcome == ReadOutcome::kComplete || outcome == ReadOutcome::kGone) return outcome;
    // A reader whose card was pulled out often answers EIO or an early end, and its size reads 0 from then on.
    return CheckGone() ? ReadOutcome::kGone : outcome;
}

bool ReadOnlyFile::CheckGone() const {
    if (m_fd < 0 || Gone()) return Gone();
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) return false;
    if (S_ISBLK(st.st_mode)) {
        uint64_t bytes = 0;
        // SizeBytes marks the loss itself when it knew a size, and then reports that old size. A 0
        // arrives here only if no non-zero size was ever seen.
        if (SizeBytes(bytes) && bytes == 0) m_gone = true;
    } else if (S_ISREG(st.st_mode)) {
        // Only shrinking counts. A file opened at 10 MiB that now has 4 MiB is gone, so its short
        // read becomes kGone; one of unchanged or greater size read past its end stays kShort,
        // unless its disk has left.
        if (static_cast<uint64_t>(st.st_size) < m_openedFileBytes || m_fileDisk.HasGone()) {
            m_gone = true;
        }
    }
    return Gone();
}

ReadOnlyFile::ReadOutcome ReadOnlyFile::ReadBuffered(void* buffer, size_t length, uint64_t byteOffset) const {
    size_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < length) {
        // pread takes its own offset, so reads on several threads do not disturb a shared file
        // position.
        const ssize_t n = ::pread(m_fd, out + done, length - done, static_cast<off_t>(byteOffset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return MeansGone(errno) ? ReadOutcome::kGone : ReadOutcome::kFailed;
        }
        if (n == 0) return ReadOutcome::kShort;
        done += static_cast<size_t>(n);
    }
    return ReadOutcome::kComplete;
}

ReadOnlyFile::ReadOutcome ReadOnlyFile::ReadDirect(void* buffer, size_t length, uint64_t byteOffset) const {
    const uint64_t block = m_directBlock;
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < length) {
        const uint64_t at = byteOffset + done;
        // Widens the request to whole blocks. With 512-byte blocks, 100 bytes at 1000 give start
        // 512, lead 488 and span 1024; the bytes wanted then begin 488 into the target.
        const uint64_t start = at / block * block;
        const auto lead = static_cast<size_t>(at - start);
        // Leaving room for lead keeps the rounded span within the bounce buffer's 1 MiB.
        const size_t want = std::min(length - done, kDirectPieceBytes - lead);
        const size_t span = (lead + want + block - 1) / block * block;
        // Reading straight into the caller's memory needs span == want as well as alignment; a
        // rounded-up span would write past the end of the caller's buffer.
        const bool inPlace = lead == 0 && span == want && reinterpret_cast<uintptr_t>(out + done) % block == 0;
        uint8_t* target = inPlace ? out + done : ThreadBounceBuffer();
        // Without a bounce buffer only the rest of this call goes through the page cache;
        // m_directRefused stays unset, so later calls try direct reads again.
        if (target == nullptr) return ReadBuffered(out + done, length - done, at);
        size_t got = 0;
        while (got < span) {
            const ssize_t n = ::pread(m_directFd, target + got, span - got, static_cast<off_t>(start + got));
            if (n < 0) {
                if (errno == EINTR) continue;
                if (MeansGone(errno)) return ReadOutcome::kGone;
                if (errno != EINVAL) return ReadOutcome::kFailed;
                // The device takes no direct reads after all: from now on it is read through the page cache.
                m_directRefused.store(true, std::memory_order_relaxed);
                // Starts again at the beginning of this piece, since done counts only finished
                // pieces.
                return ReadBuffered(out + done, length - done, at);
            }
            got += static_cast<size_t>(n);
            // Only the device's end gives a short direct read; the next one would be unaligned.
            if (n == 0 || got % block != 0) break;
        }
        // got includes the lead bytes, and the comparison keeps the subtraction from wrapping. In
        // the example above, a device ending after 512 bytes leaves 24 usable ones, which are
        // copied before kShort is returned.
        const size_t usable = got > lead ? std::min(got - lead, want) : 0;
        if (!inPlace && usable > 0) std::memcpy(out + done, target + lead, usable);
        done += usable;
        if (usable < want) return ReadOutcome::kShort;
    }
    return ReadOutcome::kComplete;
}

// Goes through m_fd and so the page cache, even on a block device, and neither consults nor sets
// the gone mark. An error after some bytes returns their count, so a caller sees -1 only when
// nothing was read.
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
        // A failed query says nothing about the medium: it gives false and leaves the gone mark
        // alone.
        if (::ioctl(m_fd, BLKGETSIZE64, &bytes) != 0) return false;
        const uint64_t known = m_blockDeviceBytes.load(std::memory_order_relaxed);
        if (bytes == 0 && known != 0) {
            m_gone = true;
            bytes = known;
        } else if (bytes != 0 && bytes != known) {
            m_blockDeviceBytes.store(bytes, std::memory_order_relaxed);
        }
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
    // st_rdev is the device this node stands for; the st_dev used in Open is the one its file
    // system lies on.
    return static_cast<uint64_t>(st.st_rdev);
}

}  // namespace velta
