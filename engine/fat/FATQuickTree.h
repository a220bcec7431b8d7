// The deleted-file tree of a FAT12, FAT16, FAT32 or exFAT volume read through its own file system: every folder,
// every deleted file and everything under a deleted folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "FATBuildContext.h"
#include "engine/fat/CFATSearchedPartitionInfo.h"
#include "engine/model/CFileNode.h"
#include "platform/WorkerJob.h"

class CFATFileProperties;
class IDIRBuildCallback;
class IStorageDevice;

// A boot sector of any kind at the candidate's start.
inline constexpr uint32_t kFATEvidenceBootAtStart =
    kFATEvidenceFAT12Boot | kFATEvidenceFAT16Boot | kFATEvidenceFAT32Boot | kFATEvidenceExFATBoot;

// The block the caller provides and the job fills.
struct FATTreeBuildRequest {
    IDIRBuildCallback* callback = nullptr;
    IStorageDevice* device = nullptr;
    uint64_t startSector = 0;
    uint32_t evidenceFlags = 0;
    bool listAll = false;
    std::atomic<CFileNode*> result{nullptr};  // the job's hand-over; StartQuickFATBuild answers it as a handle
    std::atomic<bool> done{false};
};

using FATDirectoryQueue = std::deque<CFileNode*>;

// Directories are read in pieces of at most this many sectors; exFAT clusters larger than a piece, from 256 sectors
// up to the largest cluster, are read piece by piece.
inline constexpr uint32_t kDirectoryPieceSectors = 128;
inline constexpr uint32_t kExFATLargeClusterMinSectors = 256;

// One directory's bytes arrive in pieces of at most 128 sectors; an entry run cut by a piece's end is carried to
// the next.
class FATDirectoryReader {
public:
    FATDirectoryReader(FATDirectoryQueue& queue, FATBuildContext* c, CFileNode* node, bool listAll,
                       bool strict = false);

    // Reads sectors at device sector first after the carried bytes, those that cannot be read as zeros; false when
    // none could be read: then nothing is parsed and no carried bytes join entries read later.
    bool Read(uint64_t first, uint32_t sectors);
    // The bytes just read (after any carry).
    const uint8_t* Fresh() const { return m_buffer.get() + m_carry; }
    // The first sector just read could not be read: its entries tell nothing.
    bool FirstSectorUnreadable() const { return !m_unreadable.empty() && m_unreadable[0]; }
    bool ReadAndParse(uint64_t first, uint32_t sectors, bool* ended);
    bool Parse(bool* ended);

private:
    FATDirectoryQueue& m_queue;
    FATBuildContext* m_c;
    CFileNode* m_node;
    bool m_listAll;
    bool m_strict;
    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_carry = 0;
    uint32_t m_length = 0;
    std::vector<bool> m_unreadable;  // of the sectors just read
};

// Runs the build as a job of runner (empty: a worker thread joined here) and answers its root; null as well when
// no thread could be started.
FileTreeHandle<CFileNode> StartQuickFATBuild(FATTreeBuildRequest* request, const velta::JobRunner& runner = {});

// The build itself, synchronous: the volume at startSector with the candidate's evidence bits.
FileTreeHandle<CFileNode> QuickBuildFATTree(uint64_t startSector, uint32_t evidenceFlags, IStorageDevice* device,
                                            IDIRBuildCallback* callback, bool listAll);

// The same for a candidate record: its start sector and evidence bits.
FileTreeHandle<CFileNode> QuickBuildFATTree(const CFATSearchedPartitionInfo* candidate, IStorageDevice* device,
                                            IDIRBuildCallback* callback, bool listAll);

// The evidence bits the deleted-file mode gives a volume of this type (the FAT copies as the settings allow).
uint32_t FATEvidenceForVolumeType(uint32_t type);

bool ProbeFATBootSector(IStorageDevice* device, const uint8_t* sector, uint64_t partitionStart);
CFileSystemNode* BuildTreeFromRoot(FATBuildContext* context, bool listAll);
CFileSystemNode* CreateFATRootNode(FATBuildContext* context, int index);
int ReadRootDirectory(FATBuildContext* context, CFileSystemNode* root, FATDirectoryQueue& queue, bool listAll);
bool ReadDirectoryClusters(FATDirectoryQueue& queue, FATBuildContext* context, CFileNode* node, uint32_t firstCluster,
                           bool isRoot, bool listAll);
// Bytes consumed, the offset of an unfinished entry run, or kDirectoryEnded.
uint32_t ParseFATDirectoryBuffer(FATDirectoryQueue& queue, FATBuildContext* context, const uint8_t* buffer,
                                 uint32_t length, CFileNode* parent, bool strict, bool listAll);
inline constexpr uint32_t kDirectoryEnded = 0xFFFFFFFF;
// Below 0 when the new folder replaces the existing one.
int CompareDuplicateDirectories(const CFATFileProperties* newer, const CFATFileProperties* existing);
void FreeBuildTree(FATBuildContext* context, CFileNode* root);
