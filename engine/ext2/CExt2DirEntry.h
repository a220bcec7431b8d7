// One directory entry: its name, its inode number and the record of the inode it names.
#pragma once

#include "CExt2Inode.h"
#include "Ext2Errors.h"

namespace ext2fmt {

inline constexpr size_t kDeInode = 0;
inline constexpr size_t kDeRecordLength = 4;
inline constexpr size_t kDeNameLength = 6;
inline constexpr size_t kDeName = 8;
inline constexpr uint32_t kDirEntryHeaderBytes = 8;

}  // namespace ext2fmt

class CExt2DirEntry : public CExt2Inode {
public:
    // An entry was asked for while no directory block is loaded.
    class CBadDir : public CExt2Exception {};

    explicit CExt2DirEntry(const CExt2FileSystem* fs) : CExt2Inode(fs) {}
};

// The rule every entry passes: a record length that is a multiple of 4 and holds the header and the name.
bool IsValidDirEntryLength(uint32_t recordLength, uint32_t nameLength);
