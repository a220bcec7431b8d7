// One opened Ext2 or Ext3 file system on a sector device: its normalised superblock and descriptor table.
#pragma once

#include <cstdint>
#include <vector>

#include "CExt2SuperBlock.h"
#include "Ext2GroupDesc.h"

class IStorageDevice;

class CExt2FileSystem {
public:
    // Reads the superblock at superblockSector and picks a descriptor table (the primary or a backup). Throws
    // CExt2ReadSectorError, CExt2BadSuperBlock (also when the device cannot hold the file system) or
    // CExt2BadGroupDescriptor.
    CExt2FileSystem(IStorageDevice* device, uint64_t superblockSector);
    // A found partition: its superblock as stored and the descriptor table gathered for it (at least G × 32
    // bytes). Throws CExt2BadSuperBlock or CExt2BadGroupDescriptor.
    CExt2FileSystem(IStorageDevice* device, int64_t partitionStart, const CExt2SuperBlock& stored,
                    const Ext2GroupTable& table);
    virtual ~CExt2FileSystem() = default;
    CExt2FileSystem(const CExt2FileSystem&) = delete;
    CExt2FileSystem& operator=(const CExt2FileSystem&) = delete;

    const CExt2SuperBlock& SuperBlock() const { return m_sb; }
    IStorageDevice* Device() const { return m_device; }
    uint32_t BlockSize() const { return m_sb.BlockSize(); }
    uint32_t SectorsPerBlock() const { return m_sb.SectorsPerBlock(); }
    uint32_t GroupCount() const { return m_groups; }
    uint32_t InodeSize() const { return m_sb.InodeSize(); }
    Ext2GroupDesc Descriptor(uint32_t group) const { return ReadGroupDesc(m_table, group); }

    int64_t PrimarySuperblockSector() const;
    int64_t PartitionStart() const { return PrimarySuperblockSector() - static_cast<int64_t>(ext2fmt::kPrimarySuperBlockSector); }
    // count blocks from firstBlock into buffer (count × bs bytes). A range outside the device throws
    // std::range_error("CExt2FileSystem::ReadBlocks"); a failed read zero-fills and throws CExt2ReadSectorError.
    void ReadBlocks(uint8_t* buffer, uint64_t firstBlock, uint32_t count) const;
    // The same, but a failed read is read again sector by sector: sectors that cannot be read are zeros and only
    // when none can be read does it throw CExt2ReadSectorError.
    void ReadBlocksKeepingReadable(uint8_t* buffer, uint64_t firstBlock, uint32_t count) const;
    // count sectors of block from its sector firstSector on, which must lie inside it; throws as ReadBlocks does.
    void ReadSectorsOfBlock(uint8_t* buffer, uint64_t block, uint32_t firstSector, uint32_t count) const;
    // Block and byte offset of inode n; false for 0 and for numbers past the last group.
    bool GetInodeLocation(uint32_t n, uint64_t& block, uint32_t& offset) const;
    bool IsValidBlock(uint64_t block) const { return block < m_sb.BlockCount(); }

private:
    // The device sector of firstBlock, when count blocks from it lie on the device; else throws std::range_error.
    uint64_t BlocksFirstSector(uint64_t firstBlock, uint32_t count) const;
    void Accept(const CExt2SuperBlock& stored);
    void RecoverGroupDescriptors();

    CExt2SuperBlock m_sb;
    Ext2GroupTable m_table;
    IStorageDevice* m_device;
    int64_t m_superblockSector = 0;
    uint32_t m_groups = 0;
};
