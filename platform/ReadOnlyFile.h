// A read-only descriptor over an image file or a block device: every source is opened this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velta {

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

    // Size of a regular file, or of a block device (BLKGETSIZE64).
    bool SizeBytes(uint64_t& out) const;

    bool IsBlockDevice() const;
    uint32_t LogicalSectorSize() const;  // BLKSSZGET, 512 for files

    // Device number of the block device (for mount-table lookups); 0 for files.
    uint64_t DeviceNumber() const;

private:
    int m_fd = -1;
};

}  // namespace velta
