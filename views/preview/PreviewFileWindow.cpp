// The previewed file's window: opened read-only for every read, so the file is never held between pages.
#include "views/preview/PreviewFileWindow.h"

#include "platform/ReadOnlyFile.h"

namespace velta::views {

// Keeps one stretch of the file in m_buffer and reopens m_path for each refill. Open comes first,
// as it sets the path, the size and the buffer length that ReadWindow fills; MapFileRange then
// answers from the buffer or refills it from the asked offset.
bool PreviewFileWindow::Open(const std::string& path) {
    Clear();
    ReadOnlyFile file;
    uint64_t size = 0;
    if (!file.Open(path) || !file.SizeBytes(size) || size == 0 || size > kMaxFileBytes) return false;
    m_path = path;
    m_fileSize = static_cast<uint32_t>(size);
    m_buffer.resize(m_fileSize < kWindowBytes ? m_fileSize : kWindowBytes);
    if (!ReadWindow(0)) {
        Clear();
        return false;
    }
    return true;
}

void PreviewFileWindow::Clear() {
    m_path.clear();
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_fileSize = m_start = m_end = 0;
}

bool PreviewFileWindow::ReadWindow(uint32_t offset) {
    ++m_reads;
    m_start = offset;
    // Emptied before the read, so after a failure the old bounds cannot vouch for bytes in the
    // buffer.
    m_end = offset;
    ReadOnlyFile file;
    if (!file.Open(m_path)) return false;
    const int64_t got = file.ReadAt(m_buffer.data(), m_buffer.size(), offset);
    if (got < 0) return false;
    m_end = offset + static_cast<uint32_t>(got);
    return true;
}

int PreviewFileWindow::MapFileRange(uint32_t offset, uint32_t length) {
    if (m_buffer.empty() || length > m_buffer.size()) return -1;
    // Summed in 64 bits, since an offset near the 32-bit limit would wrap and seem inside.
    const uint64_t last = uint64_t{offset} + length;
    if (offset >= m_start && last <= m_end) return static_cast<int>(offset - m_start);
    if (!ReadWindow(offset)) return -1;
    return uint64_t{m_end} - m_start >= length ? 0 : -1;
}

}  // namespace velta::views
