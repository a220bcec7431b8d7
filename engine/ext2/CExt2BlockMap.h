// An inode's logical blocks to physical blocks: direct pointers, then single, double and triple indirect blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "CExt2Inode.h"

class CExt2BlockMap {
public:
    struct Current {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        uint64_t block = 0;
    };

    // At logical block index; the map's end is index BlockCount().
    explicit CExt2BlockMap(const CExt2Inode& inode, uint32_t index = 0) : m_inode(inode), m_index(index) {}

    uint32_t Index() const { return m_index; }
    bool AtEnd() const { return m_index >= m_inode.BlockCount(); }
    CExt2BlockMap& operator++() {
        ++m_index;
        return *this;
    }
    void Seek(uint32_t index) { m_index = index; }

    // The physical block of the current index, or 0 for a hole, a bad pointer or an unreadable indirect block.
    uint64_t GetBlock();
    // The current block read into the map's buffer, with the bytes of it that belong to the file.
    Current ReadCurrent();

private:
    struct Level {
        std::vector<uint8_t> bytes;
        uint64_t block = 0;
    };

    // Entry entry of indirect block `block`, read through the cache of its level; 0 when it cannot be had.
    uint32_t Entry(Level& level, uint64_t block, uint32_t entry);

    const CExt2Inode& m_inode;
    uint32_t m_index;
    std::vector<uint8_t> m_data;
    Level m_levels[3];  // by distance from the data: 0 holds the blocks that name data blocks
};
