// A window of at most 1 MiB over a previewed file: the views read their lines through it, and a range outside it
// reopens the file and reads the window again from that offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velta::views {

class PreviewFileWindow {
public:
    static constexpr uint32_t kWindowBytes = 0x100000;
    static constexpr uint64_t kMaxFileBytes = 0x6400000;  // 100 MiB; one byte more is refused

    // Opens the file, refusing an empty one and one over 100 MiB, and reads the first window. False leaves the
    // window empty.
    bool Open(const std::string& path);
    void Clear();

    // The index in Data() of [offset, offset + length), reading the window again from offset when the range is
    // not inside it; -1 when it cannot be read.
    int MapFileRange(uint32_t offset, uint32_t length);
    const uint8_t* Data() const { return m_buffer.data(); }

    uint32_t FileSize() const { return m_fileSize; }
    uint32_t WindowStart() const { return m_start; }
    uint32_t WindowEnd() const { return m_end; }
    // How many times the file was read (the first window included).
    int Reads() const { return m_reads; }

private:
    bool ReadWindow(uint32_t offset);

    std::string m_path;
    std::vector<uint8_t> m_buffer;
    uint32_t m_fileSize = 0;
    uint32_t m_start = 0;
    uint32_t m_end = 0;
    int m_reads = 0;
};

}  // namespace velta::views
