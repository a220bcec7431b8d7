// The scan-partition pages' rows: numbering by groups, FAT copies and $MFT options, and the suggestion.
#include "wizard/ScanPartitionRows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/UiHelpers.h"
#include "engine/fat/CFATSearchedPartitionInfo.h"
#include "engine/model/FileSystemType.h"
#include "engine/ntfs/CSearchedNTFSPartitionInfo.h"

namespace {

// Turns the candidates of a partition search into grid rows and carries option clicks back into
// the candidates. MarkBestRank has to run before PartitionRowsFor if the rows are to show the
// suggestion, since each row copies its candidate's mark. The flags ApplyOptionChange writes are
// the ones PartitionRowsFor reads for its ticks, so rebuilt rows show the user's choices. Rows
// keep plain pointers to their candidates, which must therefore outlive them.
constexpr double kHighScore = 0.99;
constexpr const char* kFirstFatOption = "FAT1";
constexpr const char* kSecondFatOption = "FAT2";
constexpr const char* kMftOnlyOption = "$MFT Only";

// A candidate that is not of the FAT class yields 0, which gives it no option boxes.
uint32_t FatEvidence(const CSearchedPartitionInfo* c) {
    const auto* fat = dynamic_cast<const CFATSearchedPartitionInfo*>(c);
    return fat != nullptr ? fat->evidenceFlags : 0;
}

// A start sector of -1 means no position. When this returns true, *ntfs is not null, so the caller
// may use it unchecked.
bool HasMftPosition(const CSearchedPartitionInfo* c, const CSearchedNTFSPartitionInfo** ntfs) {
    *ntfs = dynamic_cast<const CSearchedNTFSPartitionInfo*>(c);
    return *ntfs != nullptr && (*ntfs)->mftStartSector != -1;
}

void AddOption(PartitionListItem& row, const char* text, bool checked) {
    // A full row drops further options instead of writing past its array.
    if (row.optionCount >= kPartitionMaxOptions) return;
    PartitionOption& o = row.options[row.optionCount++];
    std::snprintf(o.text, sizeof o.text, "%s", text);
    o.checked = checked ? 1 : 0;
}

void AddFatOptions(PartitionListItem& row, uint32_t evidence) {
    // The found bit decides whether a box appears, the used bit whether it is ticked. If only the
    // second copy was found, "FAT2" becomes box 0, which ApplyOptionChange allows for.
    if (evidence & kFATEvidenceFirstCopy) AddOption(row, kFirstFatOption, evidence & kFATEvidenceFirstCopyUsed);
    if (evidence & kFATEvidenceSecondCopy) AddOption(row, kSecondFatOption, evidence & kFATEvidenceSecondCopyUsed);
}

// A negative value becomes 0; a bare cast would turn -1 into a huge sector number.
uint64_t Sectors(int64_t v) { return v < 0 ? 0 : static_cast<uint64_t>(v); }

void SetFlag(uint32_t& flags, uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

}  // namespace

double RankThreshold(const CandidateList& candidates) {
    double lowest = kHighScore;
    double highest = 0;
    for (const CSearchedPartitionInfo* c : candidates) {
        // Scores above 0.99 stay out of the mean, so near-certain hits do not raise it: 1.0, 0.9
        // and 0.3 give (0.3 + 0.9) / 2 = 0.6.
        if (c->rankScore > kHighScore) continue;
        lowest = std::min(lowest, c->rankScore);
        highest = std::max(highest, c->rankScore);
    }
    // If no score was counted, lowest is still 0.99 and highest 0, which selects the fallback.
    return lowest <= highest ? (lowest + highest) / 2 : 0.5;
}

void MarkBestRank(CandidateList& candidates) {
    CSearchedPartitionInfo* best = nullptr;
    for (CSearchedPartitionInfo* c : candidates) {
        c->chosen = 0;
        // The strict comparison keeps the earlier of two equal scores.
        if (c->rankScore > 0 && (best == nullptr || c->rankScore > best->rankScore)) best = c;
    }
    if (best != nullptr) best->chosen = kPartitionSuggested;
}

std::vector<PartitionListItem> PartitionRowsFor(const CandidateList& candidates) {
    std::vector<PartitionListItem> rows;
    int fat = 0, ntfs = 0, ext = 0;
    for (CSearchedPartitionInfo* c : candidates) {
        PartitionListItem row;
        // The counters are read before this candidate raises one, so a FAT, an NTFS and an Ext3
        // candidate in turn become 1, 2 and 3.
        std::snprintf(row.name, sizeof row.name, "Partition %d %s", fat + ntfs + ext + 1,
                      GetFileSystemName(static_cast<int>(c->fileSystemType)).c_str());
        row.fileSystem = c->fileSystemType;
        row.rank = c->rankScore;
        row.filesMatch = static_cast<uint32_t>(c->matchedFiles);
        row.folderMatch = static_cast<uint32_t>(c->matchedFolders);
        row.partition = c;
        // Only the two known marks reach the row; any other value of chosen becomes 0.
        row.kind = (c->chosen == kPartitionSuggested || c->chosen == kPartitionMarked) ? static_cast<int>(c->chosen) : 0;
        const uint64_t start = Sectors(c->startSector);
        const uint64_t total = Sectors(c->totalSectors);
        bool listed = false;
        switch (c->fileSystemType) {
        case kFsFat12:
        case kFsFat16:
        case kFsFat32:
        case kFsExFat: {
            const uint32_t evidence = FatEvidence(c);
            // The counter rises even past the limit, so the 31st FAT candidate is left out while
            // later numbers still allow for it.
            listed = ++fat <= kMaxRowsPerGroup;
            // An exFAT candidate must also show a boot sector, a backup one or at least one
            // matched file.
            if (c->fileSystemType == kFsExFat)
                listed = listed && ((evidence & (kFATEvidenceExFATBoot | kFATEvidenceExFATBackupBoot)) || c->matchedFiles >= 1);
            AddFatOptions(row, evidence);
            row.firstSector = start;
            row.endSector = start + total;
            break;
        }
        case kFsNtfs: {
            listed = ++ntfs <= kMaxRowsPerGroup;
            const CSearchedNTFSPartitionInfo* info = nullptr;
            if (HasMftPosition(c, &info)) AddOption(row, kMftOnlyOption, info->mftFilesOnly != 0);
            row.firstSector = Sectors(c->cluster0Sector);
            row.endSector = row.firstSector + total;
            break;
        }
        case kFsExt2:
        case kFsExt3:
            listed = ++ext <= kMaxRowsPerGroup;
            row.firstSector = start;
            // The end is the last sector itself: start 2048 with 1000 sectors gives 3047. A total
            // of 0 is handled apart, since the unsigned subtraction would wrap at start 0.
            row.endSector = total == 0 ? start : start + total - 1;
            break;
        default: break;
        }
        if (listed) rows.push_back(row);
    }
    return rows;
}

void ApplyOptionChange(CSearchedPartitionInfo* candidate, const OptionClick& click) {
    if (candidate == nullptr || click.column != kOptionColumn || click.item < 0 || click.item > 1) return;
    const bool on = click.checked != 0;
    switch (candidate->fileSystemType) {
    case kFsFat12:
    case kFsFat16:
    case kFsFat32:
    case kFsExFat: {
        auto* fat = dynamic_cast<CFATSearchedPartitionInfo*>(candidate);
        if (fat == nullptr) return;
        const bool firstFound = (fat->evidenceFlags & kFATEvidenceFirstCopy) != 0;
        // Box 0 is "FAT1" only if the first copy was found. With the second copy alone, box 0 is
        // "FAT2", and the click goes to the second copy's bit.
        if (click.item == 0 && firstFound) {
            SetFlag(fat->evidenceFlags, kFATEvidenceFirstCopyUsed, on);
        } else if (click.item == 0 || (fat->evidenceFlags & kFATEvidenceSecondCopy)) {
            SetFlag(fat->evidenceFlags, kFATEvidenceSecondCopyUsed, on);
        }
        break;
    }
    case kFsNtfs: {
        auto* ntfs = dynamic_cast<CSearchedNTFSPartitionInfo*>(candidate);
        // The same -1 test that decided whether the box exists guards the change.
        if (ntfs != nullptr && click.item == 0 && ntfs->mftStartSector != -1) ntfs->mftFilesOnly = on ? 1 : 0;
        break;
    }
    default: break;
    }
}
