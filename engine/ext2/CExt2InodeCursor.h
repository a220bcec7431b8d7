// Inodes in number order, read from each group's inode table in large pieces.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/GcHeap.h"

#include "CExt2Inode.h"

class CExt2InodeCursor {
public:
    CExt2InodeCursor(const CExt2FileSystem* fs, uint32_t number) : m_fs(fs), m_number(number) {}

    uint32_t Number() const { return m_number; }
    CExt2InodeCursor& operator++() {
        ++m_number;
        return *this;
    }
    // The inode at the cursor (empty name). A piece of a table that cannot be read reads as unused inodes; its
    // exception passes on once, when the piece is first asked for.
    CExt2Inode operator*();

private:
    const CExt2FileSystem* m_fs;
    uint32_t m_number;
    velta::GcVector<uint8_t> m_piece;  // inode records, from the collector
    uint64_t m_pieceGroup = UINT64_MAX;
    uint64_t m_pieceBlock = 0;  // first block of the piece, counted in the group's table
};
