// Walks the entries of a directory two blocks at a time, so an entry may run from one block into the next.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/GcHeap.h"

#include "CExt2BlockMap.h"
#include "CExt2DirEntry.h"

class CExt2DirIterator {
public:
    // At the directory's first entry (its first block loaded when the directory has a length).
    explicit CExt2DirIterator(const CExt2Inode& directory);
    CExt2DirIterator(const CExt2DirIterator&) = delete;
    CExt2DirIterator& operator=(const CExt2DirIterator&) = delete;

    // Past the last entry: nothing loaded, the length reached, or an entry that is invalid or the empty end
    // marker (inode 0, name length 0).
    bool IsEnd() const;
    void Advance();
    // The current entry with the inode it names loaded (zeros for an invalid entry). Throws CExt2DirEntry::CBadDir
    // with no block loaded; read exceptions of the inode pass on.
    CExt2DirEntry Entry() const;

    uint64_t Position() const { return m_position; }

private:
    struct Header {
        uint32_t inode = 0;
        uint32_t recordLength = 0;
        uint32_t nameLength = 0;
        bool valid = false;
        const uint8_t* name = nullptr;
    };

    // The entry at the position, checked against the bytes loaded and the directory's length.
    Header Current() const;
    bool Load();

    CExt2Inode m_dir;
    CExt2BlockMap m_map;
    velta::GcVector<uint8_t> m_buffer;  // directory-entry records, from the collector
    uint32_t m_firstHalfBlock = 0;  // logical block of the directory held in the window's first half
    uint64_t m_position = 0;
    uint64_t m_size = 0;
    bool m_ended = false;
};
