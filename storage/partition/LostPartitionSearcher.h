// The lost-partition search: a walk over the cylinder starts of an assumed disk geometry and over the disk's 1 MiB
// boundaries, asking the FAT, NTFS and Ext2 checkers whether a sector at or just behind each start, or at each
// boundary, is the boot record of a partition.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/search/FoundPartition.h"
#include "platform/WorkerJob.h"

class IPartitionSearchCallback;
class IStorageDevice;

class IPartitionFileSystemSearchController {
public:
    virtual ~IPartitionFileSystemSearchController() = default;
    // The disk the checker reads further sectors from and opens its partition windows on.
    virtual void SetDevice(IStorageDevice* disk) { m_disk = disk; }
    virtual void BeginSearch() {}
    virtual void EndSearch() {}
    // Fills out on a hit; sector is the 512 bytes at position.
    virtual bool CheckSector(const uint8_t* sector, uint64_t position, FoundPartition* out) = 0;

protected:
    IStorageDevice* m_disk = nullptr;
};

class CPartitionFATSearchController : public IPartitionFileSystemSearchController {
public:
    bool CheckSector(const uint8_t* sector, uint64_t position, FoundPartition* out) override;
};

class CPartitionNTFSSearchController : public IPartitionFileSystemSearchController {
public:
    bool CheckSector(const uint8_t* sector, uint64_t position, FoundPartition* out) override;
};

// Reads the superblock 1024 bytes behind the position; the sector it is given is not used.
class CPartitionEXT2SearchController : public IPartitionFileSystemSearchController {
public:
    bool CheckSector(const uint8_t* sector, uint64_t position, FoundPartition* out) override;
};

class IPartitionSearchAlgorithm {
public:
    virtual ~IPartitionSearchAlgorithm() = default;
    virtual uint64_t GetCylinderCount() = 0;
    virtual uint64_t GetSectorsPerCylinder() = 0;
    virtual uint64_t NextCylinderStart() = 0;
    virtual bool IsAlternateGeometry() = 0;
};

class CPartitionSearchAccordingTo255Head : public IPartitionSearchAlgorithm {
public:
    explicit CPartitionSearchAccordingTo255Head(uint64_t totalSectors) : m_total(totalSectors) {}
    uint64_t GetCylinderCount() override { return m_total / 255 / 63; }
    uint64_t GetSectorsPerCylinder() override { return 16065; }
    uint64_t NextCylinderStart() override { return m_n++ * GetSectorsPerCylinder(); }
    bool IsAlternateGeometry() override { return false; }

private:
    uint64_t m_n = 0;
    uint64_t m_total;
};

class CPartitionSearchAccordingTo240Head : public IPartitionSearchAlgorithm {
public:
    explicit CPartitionSearchAccordingTo240Head(uint64_t totalSectors) : m_total(totalSectors) {}
    uint64_t GetCylinderCount() override { return m_total / 240 / 63; }
    uint64_t GetSectorsPerCylinder() override { return 15120; }
    uint64_t NextCylinderStart() override { return m_n++ * GetSectorsPerCylinder(); }
    bool IsAlternateGeometry() override { return true; }

private:
    uint64_t m_n = 0;
    uint64_t m_total;
};

class LostPartitionSearcher {
public:
    LostPartitionSearcher();
    ~LostPartitionSearcher();
    LostPartitionSearcher(const LostPartitionSearcher&) = delete;
    LostPartitionSearcher& operator=(const LostPartitionSearcher&) = delete;

    void SetDevice(IStorageDevice* device);
    // Not owned; asked in the order added.
    void AddController(IPartitionFileSystemSearchController* checker) { m_checkers.push_back(checker); }
    // The 255-head walk, and the 240-head walk only when heads is exactly 240 (the disk's tracks per cylinder).
    void AddAlgorithms(uint32_t heads);
    // Runs the walk as a job of runner (empty: a worker thread joined here); false when no thread started.
    bool Run(IPartitionSearchCallback* callback, const velta::JobRunner& runner = {});
    // The walk itself, on the calling thread. It ends early once the device is gone (its GoneAtSector tells).
    void SearchAll();
    bool ProbeAt(uint64_t position);
    // Whether a cylinder walk reads this position, so the boundary walk need not read it again.
    bool IsCylinderProbe(uint64_t position);
    bool IsDone() const { return m_done.load() != 0; }

private:
    bool DeviceGone() const;

    IStorageDevice* m_device = nullptr;
    uint64_t m_totalSectors = 0;
    std::vector<IPartitionFileSystemSearchController*> m_checkers;
    std::vector<std::unique_ptr<IPartitionSearchAlgorithm>> m_algorithms;
    std::unique_ptr<FoundPartition> m_record;
    std::unique_ptr<uint8_t[]> m_sector;
    std::atomic<uint32_t> m_done{0};
    IPartitionSearchCallback* m_callback = nullptr;
};

// What the heads value of a disk or disk image is: its tracks per cylinder (255 for a device that has none).
uint32_t TracksPerCylinderOf(IStorageDevice* device);
