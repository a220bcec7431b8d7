// A read-only descriptor over an image file or a block device: every source is opened this way.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace velta {

// The block device under a file's file system, as it was when noted: whether it has gone since. The file system of
// a pulled disk answers its files' reads with EIO, not ENXIO, and the disk's sysfs entry leaves with it, so it is
// noted while the disk is there. A file system with no block device (tmpfs, FUSE, NFS) cannot tell.
class FileDisk {
public:
    FileDisk() = default;
    // The disk under path's file system; none when path cannot be stat'ed.
    static FileDisk OfPath(const std::string& path);
    static FileDisk OfDeviceNumber(uint64_t device);
    // It has left /sys/dev/block or its size reads 0 (a loop device that lost its backing file).
    bool HasGone() const;

private:
    std::string m_sizePath;  // its sysfs size file, "" when none
};

class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile() { Close(); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }

    // Reads up to length bytes at byteOffset, looping over short reads and EINTR; the count read, or -1.
    int64_t ReadAt(void* buffer, size_t length, uint64_t byteOffset) const;

    enum class ReadOutcome { kComplete, kShort, kFailed, kGone };
    // Reads exactly length bytes at byteOffset: kShort when the file ends first, kFailed when the device fails,
    // kGone when the device or its medium is no longer there (ENODEV, ENXIO, ENOMEDIUM, or a block device whose
    // size dropped to 0). A file is gone when a read fails or ends early and the file has become shorter than it
    // was when opened, or the disk under its file system is gone (see CheckGone).
    // A block device is read past the page cache (O_DIRECT, in whole logical blocks), so that one unreadable sector
    // fails only the reads that touch it; where the device refuses that, it is read as a file is.
    ReadOutcome ReadExact(void* buffer, size_t length, uint64_t byteOffset) const;

    // Size of a regular file, or of a block device (BLKGETSIZE64). A block device that had sectors and whose size
    // now reads 0 has lost its medium: it is gone from then on, and its last size is kept, so that its readers go on
    // asking for sectors and are told it is gone, instead of taking every sector for past the end.
    bool SizeBytes(uint64_t& out) const;
    // A read or a size found the device or its medium gone; reads fail as kGone without asking it. Open clears it.
    bool Gone() const { return m_gone.load(std::memory_order_relaxed); }
    // Asked after a read failed: whether what was read from went away, marked gone when it did. A block device has
    // gone when its size reads 0. A file has gone when it is shorter than when it was opened, or when the block device
    // its file system lies on (from its device number) has left /sys/dev/block or its size reads 0: the file system
    // of a pulled disk answers its files' reads with EIO, not ENXIO.
    bool CheckGone() const;

    bool IsBlockDevice() const;
    uint32_t LogicalSectorSize() const;  // BLKSSZGET, 512 for files

    // Device number of the block device (for mount-table lookups); 0 for files.
    uint64_t DeviceNumber() const;

private:
    ReadOutcome ReadBuffered(void* buffer, size_t length, uint64_t byteOffset) const;
    ReadOutcome ReadDirect(void* buffer, size_t length, uint64_t byteOffset) const;
    ReadOutcome TellGone(ReadOutcome outcome) const;

    int m_fd = -1;
    int m_directFd = -1;        // the block device again, opened O_DIRECT
    uint32_t m_directBlock = 0;  // its logical block size: every direct read is aligned to it
    mutable std::atomic<bool> m_directRefused{false};
    mutable std::atomic<uint64_t> m_blockDeviceBytes{0};  // the last non-zero size of a block device
    mutable std::atomic<bool> m_gone{false};
    uint64_t m_openedFileBytes = 0;  // a regular file's size when it was opened
    FileDisk m_fileDisk;             // the block device under a file's file system
};

}  // namespace velta
