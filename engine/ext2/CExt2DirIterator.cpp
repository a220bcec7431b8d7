// The directory walk over a two-block window.
#include "CExt2DirIterator.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "CExt2FileSystem.h"
#include "Ext2NameText.h"
#include "platform/ByteReader.h"

using namespace ext2fmt;

namespace {

// The furthest an entry reaches past its start: header and the longest name. The window has this much zeroed
// slack after its two blocks, so a name is always inside the buffer, even that of an entry refused as too long.
constexpr uint32_t kLongestEntry = kDirEntryHeaderBytes + 256;

}  // namespace

CExt2DirIterator::CExt2DirIterator(const CExt2Inode& directory) : m_dir(directory), m_map(m_dir), m_size(m_dir.Size()) {
    if (m_size == 0 || m_dir.FileSystem() == nullptr) {
        m_ended = true;
        return;
    }
    if (!Load()) m_ended = true;
}

bool CExt2DirIterator::Load() {
    const CExt2BlockMap::Current current = m_map.ReadCurrent();
    if (current.block == 0 || current.length == 0 || current.data == nullptr) return false;
    const uint32_t bs = m_dir.FileSystem()->BlockSize();
    if (m_buffer.empty()) m_buffer.assign(2 * static_cast<size_t>(bs) + kLongestEntry, 0);
    uint8_t* half = m_buffer.data();
    if (m_map.Index() == 1) {
        half += bs;
    } else if (m_map.Index() >= 2) {
        std::memmove(m_buffer.data(), m_buffer.data() + bs, bs);
        half += bs;
        m_firstHalfBlock = m_map.Index() - 1;
    }
    std::memcpy(half, current.data, std::min(current.length, bs));
    return true;
}

CExt2DirIterator::Header CExt2DirIterator::Current() const {
    Header h;
    if (m_buffer.empty()) return h;
    const uint64_t bs = m_dir.FileSystem()->BlockSize();
    // Counted from the block in the first half, not from the map: once the map has passed the last block, nothing
    // new was loaded and the window still starts where it did.
    const uint64_t windowStart = static_cast<uint64_t>(m_firstHalfBlock) * bs;
    if (m_position < windowStart) return h;
    const uint64_t offset = m_position - windowStart;
    velta::ByteReader r(m_buffer.data(), 2 * bs);
    if (!r.has(offset, kDirEntryHeaderBytes)) return h;
    h.inode = r.le32(offset + kDeInode);
    h.recordLength = r.le16(offset + kDeRecordLength);
    h.nameLength = r.u8(offset + kDeNameLength);
    // Every byte of the entry lies in the window and inside the directory's length.
    const uint64_t entryBytes = kDirEntryHeaderBytes + h.nameLength;
    h.valid = IsValidDirEntryLength(h.recordLength, h.nameLength) && r.has(offset, entryBytes) &&
              m_position + entryBytes <= m_size;
    h.name = m_buffer.data() + offset + kDeName;
    return h;
}

bool CExt2DirIterator::IsEnd() const {
    if (m_ended || m_buffer.empty() || m_position >= m_size) return true;
    const Header h = Current();
    return !h.valid || (h.inode == 0 && h.nameLength == 0);
}

void CExt2DirIterator::Advance() {
    if (m_ended) return;
    const uint32_t bs = m_dir.FileSystem()->BlockSize();
    const Header h = Current();
    if (!h.valid || h.recordLength > bs) {
        m_ended = true;
        return;
    }
    m_position += h.recordLength;
    if (m_position > m_size) {
        m_ended = true;
        return;
    }
    // Keep the block that holds the longest entry from here loaded.
    if ((m_position + kLongestEntry) / bs != m_map.Index()) {
        if (m_map.AtEnd()) {
            m_ended = true;
            return;
        }
        ++m_map;
        if (!m_map.AtEnd() && !Load()) m_ended = true;
    }
}

CExt2DirEntry CExt2DirIterator::Entry() const {
    if (m_buffer.empty()) throw CExt2DirEntry::CBadDir();
    const Header h = Current();
    CExt2DirEntry entry(m_dir.FileSystem());
    if (h.name == nullptr) return entry;
    char name[kMaxNameBytes + 1] = {};
    const size_t length = std::min<size_t>(h.nameLength, kMaxNameBytes);
    size_t n = Utf8ToAnsi(h.name, length, name, length);
    if (n == 0) {
        std::memcpy(name, h.name, length);
        n = length;
    }
    entry.SetName(std::string(name, n));
    if (h.valid) {
        entry.Load(h.inode);
    } else {
        entry.Clear(h.inode);
    }
    return entry;
}
