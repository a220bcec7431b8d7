// Finds Ext2 and Ext3 file systems by their superblock copies and builds the tree of one found.
#include "CEXT2SearchController.h"

#include <cstring>
#include <map>
#include <stdexcept>

#include "CExt2FileSystem.h"
#include "Ext2DirectoryTree.h"
#include "Ext2Errors.h"
#include "Ext2GroupDesc.h"
#include "engine/model/CFileNode.h"
#include "engine/model/FileSystemType.h"
#include "platform/ByteReader.h"
#include "storage/device/IStorageDevice.h"

using namespace ext2fmt;

namespace {

// Whole descriptors in one sector, which is the most GatherDescriptors takes from a window.
constexpr uint32_t kDescriptorsPerSector = 512 / kGroupDescBytes;

// The candidate key: the UUID, then the block size, block count and the mount, write and check times.
struct KeyLess {
    // A strict ordering, field by field, with the UUID compared as two 64-bit halves. The group
    // number is not part of the key, so a primary copy and its backups can fall under one key.
    bool operator()(const CExt2SuperBlock& a, const CExt2SuperBlock& b) const {
        velta::ByteReader x(a.Bytes(), kSuperBlockBytes), y(b.Bytes(), kSuperBlockBytes);
        for (size_t offset : {kSbUuid, kSbUuid + 8}) {
            if (x.le64(offset) != y.le64(offset)) return x.le64(offset) < y.le64(offset);
        }
        for (size_t offset : {kSbLogBlockSize, kSbBlockCount, kSbMountTime, kSbWriteTime, kSbLastCheck}) {
            if (x.le32(offset) != y.le32(offset)) return x.le32(offset) < y.le32(offset);
        }
        return false;
    }
};

// The table is checked against the geometry of the normalised superblock, so that superblock has
// to pass first.
bool ValidateDescriptors(const CExt2SearchedPartitionInfo& c) {
    const CExt2SuperBlock sb = NormalizeSuperBlock(c.Stored());
    return ValidateSuperBlock(sb) &&
           ValidateGroupDescriptors(c.table, sb.GroupCount(), sb.FirstDataBlock(), sb.BlocksPerGroup());
}

// The winner takes over the start, earliest sector and validity flag of a loser that lies lower on
// the device, but only when the winner itself is a group 0 copy. Its sightings and cluster0Sector
// stay its own.
void MergeFrom(CExt2SearchedPartitionInfo& winner, const CExt2SearchedPartitionInfo& loser) {
    if (static_cast<uint64_t>(loser.cluster0Sector) >= winner.earliestSector || winner.Stored().GroupNumber() != 0)
        return;
    winner.earliestSector = static_cast<uint64_t>(loser.cluster0Sector);
    winner.startSector = loser.startSector;
    winner.storedCopyValid = ValidateSuperBlock(loser.Stored()) ? 1 : 0;
}

}  // namespace

// The cheap comparisons come first and the table comparison last. A candidate without a table
// matches nothing but itself.
bool IsSamePartition(const CExt2SearchedPartitionInfo& a, const CExt2SearchedPartitionInfo& b) {
    if (&a == &b) return true;
    if (!a.HasTable() || !b.HasTable()) return false;
    // Two group 0 copies may differ in start and still match; once either is a backup, the starts
    // must agree.
    if ((a.Stored().GroupNumber() != 0 || b.Stored().GroupNumber() != 0) && a.startSector != b.startSector) return false;
    if (!SuperBlocksEqual(a.Stored(), b.Stored())) return false;
    // The tables as gathered: both hold the same number of descriptors, whatever the stored copies say.
    if (a.table.size() != b.table.size()) return false;
    return FindRepeatedDescriptorTable(a.table, b.table, static_cast<uint32_t>(a.table.size() / kGroupDescBytes));
}

// Two or more sightings give 70 to 100, a single one 20 to 60. A valid primary at sector 2050 of a
// partition starting at 2048, seen twice with the flag set, gets 100; a valid backup seen once
// gets 45. The flag counts only from two sightings on.
void ScoreExt2Partitions(CExt2SearchedPartitionInfo& c) {
    if (c.sightings == 0) return;
    const bool valid = ValidateSuperBlock(c.Stored());
    // The primary superblock lies 1024 bytes, two sectors, into its partition.
    const bool primaryPlaced = c.cluster0Sector - c.startSector == 2;
    const bool flag = c.storedCopyValid != 0;
    if (c.sightings >= 2) {
        if (valid) c.searcherScore = primaryPlaced && flag ? 100 : 90;
        else c.searcherScore = primaryPlaced && flag ? 80 : 70;
    } else {
        if (valid) c.searcherScore = primaryPlaced ? 60 : 45;
        else c.searcherScore = primaryPlaced ? 30 : 20;
    }
}

// Only the window is emptied. Candidates already found and the one being gathered stay.
bool CEXT2SearchController::Prepare() {
    m_windowSectors = 0;
    return true;
}

// Candidates are kept for CollectPartitions. With the device dropped, AnalyzeSectors does nothing
// until SetDevice is called again.
void CEXT2SearchController::EndSearch() {
    m_windowSectors = 0;
    m_device = nullptr;
}

// Checks one window for each sector, the window ending at that sector. The copied window carries
// over between calls, so blocks must follow each other without a gap: for a block at sector 1000,
// the first seven windows start at 993 to 999, and the one starting at 1000 is the first read in
// place.
bool CEXT2SearchController::AnalyzeSectors(uint64_t firstSector, uint64_t count, SearchStats*) {
    if (m_device == nullptr) return true;
    // Windows that lie wholly in the block are read where it lies; the first ones of a block begin in the one
    // before and go through the copied window, which ends each block holding its last sectors.
    const uint8_t* block = m_blockReader.Read(m_device, firstSector, count, count);
    struct CatchUp {
        CEXT2SearchController& searcher;
        const uint8_t* block;
        uint64_t fedInPlace = 0;  // sectors of the block the windows in place have taken in, up to this one
        // Runs when AnalyzeSectors returns, also after the step below ended early. After 100
        // sectors in place it copies sectors 92 to 99, so the next block's first slide yields 93
        // to 100. Below eight sectors nothing was read in place and SlideWindow has kept the
        // window itself.
        ~CatchUp() {
            if (fedInPlace < kWindowSectors) return;
            std::memcpy(searcher.m_window, block + (fedInPlace - kWindowSectors) * 512, sizeof searcher.m_window);
            searcher.m_windowSectors = kWindowSectors;
        }
    } catchUp{*this, block};
    RunExt2Step(
        [&] {
            for (uint64_t k = 0; k < count; ++k) {
                const uint64_t s = firstSector + k;
                if (block != nullptr && k + 1 >= kWindowSectors) {
                    // Set before the check, so that a check that throws still leaves this sector
                    // counted for the copy.
                    catchUp.fedInPlace = k + 1;
                    CheckSuperBlockWindow(s - (kWindowSectors - 1), block + (k + 1 - kWindowSectors) * 512);
                    continue;
                }
                SlideWindow(s, block != nullptr ? block + k * 512 : nullptr);
                if (m_windowSectors == kWindowSectors) CheckSuperBlockWindow(s - (kWindowSectors - 1), m_window);
            }
        },
        true);
    return true;
}

// The window first grows to eight sectors, then drops its oldest for each new one. AnalyzeSectors
// checks it only once it is full.
void CEXT2SearchController::SlideWindow(uint64_t s, const uint8_t* sector) {
    if (m_windowSectors < kWindowSectors) {
        ++m_windowSectors;
    } else {
        // Source and target overlap by six sectors, which memmove permits and memcpy does not.
        std::memmove(m_window, m_window + 512, (kWindowSectors - 1) * 512);
    }
    uint8_t* slot = m_window + (m_windowSectors - 1) * 512;
    if (sector != nullptr) {
        std::memcpy(slot, sector, 512);
    } else {
        m_device->ReadSectors(slot, s, 1);
    }
}

// A window that starts a candidate is not used as descriptors. One that has the magic but no valid
// superblock still goes on to GatherDescriptors, since table bytes can hold that value by chance.
void CEXT2SearchController::CheckSuperBlockWindow(uint64_t w, const uint8_t* window) {
    // Almost no window holds the magic: look at it before copying and normalising a superblock.
    const bool magic = velta::ByteReader(window, ext2fmt::kSbMagic + 2).le16(ext2fmt::kSbMagic) == kSuperBlockMagic;
    if (magic && StartCandidate(w, window)) return;
    GatherDescriptors(w, window);
}

// A new valid superblock replaces the current candidate even if its table is still incomplete.
bool CEXT2SearchController::StartCandidate(uint64_t w, const uint8_t* window) {
    const CExt2SuperBlock stored(window);
    const CExt2SuperBlock sb = NormalizeSuperBlock(stored);
    if (ValidateSuperBlock(sb)) {
        // A copy whose file system would start before the device is no candidate.
        const int64_t start = sb.ImpliedStart(static_cast<int64_t>(w));
        if (start >= 0) {
            auto c = std::make_unique<CExt2SearchedPartitionInfo>();
            // The copy is kept as stored, not normalised, because later comparisons and the score
            // look at the stored bytes.
            static_cast<CExt2SuperBlock&>(*c) = stored;
            c->cluster0Sector = static_cast<int64_t>(w);
            c->startSector = start;
            c->TakeGeometry();
            c->sightings = 1;
            c->earliestSector = w;
            c->storedCopyValid = ValidateSuperBlock(stored) ? 1 : 0;
            m_current = std::move(c);
            return true;
        }
    }
    return false;
}

// Takes one sector of descriptors per call, the first of the window, since the next window starts
// one sector further on. When the last one is in, the candidate is validated and filed.
void CEXT2SearchController::GatherDescriptors(uint64_t w, const uint8_t* window) {
    if (!m_current) return;
    const CExt2SuperBlock current = NormalizeSuperBlock(m_current->Stored());
    const uint32_t groups = current.GroupCount();
    if (m_current->descriptorsGathered == groups) return;
    const uint64_t spb = current.SectorsPerBlock();
    const uint64_t start = static_cast<uint64_t>(m_current->startSector);
    // The table starts in the block after the one holding the superblock. With the superblock at
    // sector 2 of a partition at 0, that is sector 4 for 1024-byte blocks and sector 8 for
    // 4096-byte blocks.
    const uint64_t tableSector = start + spb * ((static_cast<uint64_t>(m_current->cluster0Sector) - start) / spb + 1);
    if (w < tableSector) return;
    if (m_current->descriptorsGathered == 0) {
        // A table that runs past the device never completes: its group count is a damaged size, never allocated.
        const uint64_t total = m_device != nullptr ? m_device->GetTotalSectors() : 0;
        // The first test keeps total - w from wrapping below zero.
        if (w >= total || DescriptorTableSectors(groups) > total - w) {
            m_current.reset();
            return;
        }
        m_current->table.assign(static_cast<size_t>(groups) * kGroupDescBytes, 0);
        m_current->descriptorTableSector = w;
    }
    // The last sector may be partly used: at 16 descriptors a sector, 20 groups take 16 and then
    // 4.
    const uint32_t n = std::min(kDescriptorsPerSector, groups - m_current->descriptorsGathered);
    std::memcpy(m_current->table.data() + static_cast<size_t>(m_current->descriptorsGathered) * kGroupDescBytes,
                window, static_cast<size_t>(n) * kGroupDescBytes);
    m_current->descriptorsGathered += n;
    if (m_current->descriptorsGathered != groups) return;
    // Moving it out leaves no current candidate, so gathering stops until the next superblock,
    // whether or not this one validates.
    std::unique_ptr<CExt2SearchedPartitionInfo> complete = std::move(m_current);
    if (ValidateDescriptors(*complete)) AddFoundPartition(std::move(complete));
}

// A repeat only raises the count of the candidate found first and is itself destroyed.
void CEXT2SearchController::AddFoundPartition(std::unique_ptr<CExt2SearchedPartitionInfo> candidate) {
    for (const auto& c : m_candidates) {
        if (IsSamePartition(*c, *candidate)) {
            ++c->sightings;
            return;
        }
    }
    m_candidates.push_back(std::move(candidate));
}

// Leaves one candidate per key, the one with the most sightings; on a tie the one found earlier
// stays. The others remain in m_candidates, owned by the searcher.
void CEXT2SearchController::CollectPartitions(CandidateList& candidates) {
    std::map<CExt2SuperBlock, CExt2SearchedPartitionInfo*, KeyLess> groups;
    for (const auto& c : m_candidates) {
        auto [it, inserted] = groups.emplace(c->Stored(), c.get());
        if (inserted) continue;
        CExt2SearchedPartitionInfo*& holder = it->second;
        if (c->sightings > holder->sightings) {
            MergeFrom(*c, *holder);
            holder = c.get();
        } else {
            MergeFrom(*holder, *c);
        }
    }
    // Scoring comes after all merging, because MergeFrom can change the start and the flag the
    // score depends on.
    for (auto& entry : groups) ScoreExt2Partitions(*entry.second);
    for (auto& entry : groups) {
        for (auto it = m_candidates.begin(); it != m_candidates.end(); ++it) {
            if (it->get() != entry.second) continue;
            // Ownership passes to the caller here, so the erase below destroys only an empty
            // pointer. The erase invalidates the iterator, hence the break.
            candidates.push_back(it->release());
            m_candidates.erase(it);
            break;
        }
    }
}

bool CEXT2SearchController::SupportsFsType(int fileSystemType) {
    return fileSystemType == kFsExt2 || fileSystemType == kFsExt3;
}

// Returns null for a candidate of another type, a missing device, an unreadable table or a file
// system that does not open.
FileTreeHandle<CFileNode> CEXT2SearchController::BuildFileTree(CSearchedPartitionInfo* candidate,
                                                               IStorageDevice* device, int partitionIndex,
                                                               IDIRBuildCallback* callback) {
    auto* ext2 = dynamic_cast<CExt2SearchedPartitionInfo*>(candidate);
    if (ext2 == nullptr || device == nullptr) return nullptr;
    if (!ext2->HasTable() && !ext2->ReadDescriptors(device)) return nullptr;
    std::unique_ptr<CExt2FileSystem> fs;
    // The constructor reports a bad superblock or table by throwing; RunExt2Step turns that into
    // false.
    if (!RunExt2Step([&] { fs = std::make_unique<CExt2FileSystem>(device, ext2->startSector, ext2->Stored(), ext2->table); },
                     false)) {
        return nullptr;
    }
    Ext2TreeBuildRequest request;
    // The request only borrows the file system, which is destroyed when this call returns.
    request.fileSystem = fs.get();
    request.callback = callback;
    request.hits = m_hits;
    request.partitionIndex = partitionIndex;
    request.markUsedBlocks = true;
    return MakeExt2FoundPartitionTree(&request);
}
