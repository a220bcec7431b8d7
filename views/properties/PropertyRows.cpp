// Property rows: the row sets of NTFS, FAT and RAW nodes with their run lists, and the evidence rows of FAT and
// NTFS candidates. Sector arithmetic saturates instead of wrapping, since the clusters come from the disk.
#include "views/properties/PropertyRows.h"

#include <memory>

#include "engine/fat/CFATSearchedPartitionInfo.h"
#include "engine/model/CFATFileProperties.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CNTFSFileProperties.h"
#include "engine/model/FileSystemType.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/IFileProperties.h"
#include "engine/ntfs/CSearchedNTFSPartitionInfo.h"
#include "engine/search/CSearchedPartitionInfo.h"
#include "platform/CheckedMath.h"
#include "platform/ui/Resources.h"

using velta::ui::LoadStr;

namespace {

// Turns a found node or a partition candidate into name/value pairs, in the order they are shown.
// Two separate tests steer this: the file system type picks the row set through RowSetOf, and the
// kind reported by the object decides whether it may be cast to its concrete class. When the two
// disagree, the class-specific rows are left out or filled with neutral values. Helpers append to
// the caller's vector and load their labels by string id, and nothing is kept between calls.
enum Label : int {
    // Ids count up from 61370, so kRecordSector is 61371 and kYes is 61389. Inserting or
    // reordering a name shifts the ones after it to other strings.
    kName = 61370, kRecordSector, kSector, kCluster, kParent, kParentSector, kDataAreaSector, kCompressed, kEncrypted,
    kDeleted, kLost, kCrossLink, kTemp, kResident, kSize, kOffset, kLayOut, kStartSector, kSectorPerCluster, kYes, kNo,
    kDash, kTotalSector, kPartitionSectorsCount, kDataAreaStartSector, kSectorsPerCluster, kFullRank,
    // This is 61397, and AddNtfsRows adds 0 to 8 to it. The nine strings must stay consecutive and
    // in the order of kNtfsEvidenceBits; the next label therefore resumes at 61406.
    kNtfsEvidenceFirst,  // nine evidence labels
    kTotalClusters = kNtfsEvidenceFirst + 9, kUseMft, kMftOnly, kFoldersMatch, kFilesMatch, kSectorsPerRecord,
    kLogFileMatch, kAttrDefMatch, kUpcaseMatch, kMftSector, kLogFileSector, kAttrDefSector, kUpcaseSector,
    kSystemFileSectors,
};

// FAT candidate labels of the string table.
constexpr int kFatRank = 247, kFatFileSystem = 248, kFromFat32Dbr = 249, kFromFat32Backup = 250, kFromFat16Dbr = 251,
              kFromFat12Dbr = 252, kFromFolders = 253, kFromFiles = 254, kFatStart = 255, kReserved = 256,
              kFoundFat1 = 257, kFoundFat2 = 258, kSectorsPerFat = 259, kFatDataArea = 260, kFatSpc = 261,
              kFatSectors = 262, kFromExFatDbr = 406, kFromExFatBackup = 407;
// Set by the FAT searcher's file analysis; the evidence enum has no name for it.
constexpr uint32_t kFATEvidenceFiles = 0x20;
constexpr uint32_t kNtfsEvidenceBits[9] = {1, 2, 4, 8, 16, 32, 64, 128, 256};

// The overloads cover three integer types. A plain int converts equally well to each of them and
// would be ambiguous, so callers cast or use an unsigned literal such as 0u.
std::string Num(int64_t v) { return std::to_string(v); }
std::string Num(uint64_t v) { return std::to_string(v); }
std::string Num(uint32_t v) { return std::to_string(v); }
std::string YesNo(bool set) { return LoadStr(set ? kYes : kNo); }
std::string YesDash(bool set) { return LoadStr(set ? kYes : kDash); }

void Add(PropertyRows& rows, int label, std::string value) { rows.emplace_back(LoadStr(label), std::move(value)); }

// Cluster numbering starts at 2, so cluster 2 lies at cluster0Sector. With cluster0Sector 1000 and
// 8 sectors per cluster, cluster 5 gives 1000 + 3 * 8 = 1024. The cast to a signed 64-bit value
// comes before the subtraction, so cluster 0 gives -2 and not a huge unsigned number.
int64_t ClusterSector(int64_t cluster0Sector, uint32_t cluster, uint32_t sectorsPerCluster) {
    return velta::SaturatingAdd(cluster0Sector, velta::SaturatingMul(static_cast<int64_t>(cluster) - 2, sectorsPerCluster));
}

void AddStateRows(PropertyRows& rows, uint16_t state) {
    Add(rows, kDeleted, YesNo(state & kStateDeleted));
    Add(rows, kLost, YesNo(state & kStateLost));
    Add(rows, kCrossLink, YesNo(state & kStateCrossLink));
    Add(rows, kTemp, YesNo(state & kStateTemp));
}

enum class RowSet { None, Fat, Ntfs, Raw };

// A type outside the listed ones maps to None: a node then gets no file rows, while a partition
// candidate still gets the basic size and position rows.
RowSet RowSetOf(uint32_t fileSystemType) {
    switch (fileSystemType) {
    case kFsFat12:
    case kFsFat16:
    case kFsFat32:
    case kFsExFat: return RowSet::Fat;
    case kFsNtfs: return RowSet::Ntfs;
    case kFsRaw: return RowSet::Raw;
    default: return RowSet::None;
    }
}

// The created run list is owned here and freed on return; a null list adds no rows. Resident NTFS
// data has no clusters to list, so it shows size and offset and stops. Other NTFS data shows "No"
// and then the layout, while FAT and RAW show the layout alone.
void AddRunRows(PropertyRows& rows, const IFileProperties& props, RowSet set) {
    const std::unique_ptr<IDataRunList> runs(props.CreateDataRunList());
    if (!runs) return;
    if (set == RowSet::Ntfs) {
        if (runs->IsResident()) {
            Add(rows, kResident, LoadStr(kYes));
            Add(rows, kSize, Num(props.GetFileSize()));
            Add(rows, kOffset, Num(runs->GetResidentOffset()));
            return;
        }
        Add(rows, kResident, LoadStr(kNo));
    }
    Add(rows, kLayOut, FormatLayOut(*runs, set == RowSet::Fat));
}

}  // namespace

// Walking restarts the list's own position, which is why it is taken by non-const reference. FAT
// runs starting at 0 and 10 with counts 3 and 1 give "2: 3 - 12: 1."; an empty list gives just
// ".".
std::string FormatLayOut(IDataRunList& runs, bool fatStarts) {
    std::string text;
    for (DataRun* run = runs.GetFirstRun(); run != nullptr; run = runs.GetNextRun()) {
        if (!text.empty()) text += " - ";
        text += Num(fatStarts ? velta::SaturatingAdd(run->start, 2) : run->start) + ": " + Num(run->count);
    }
    return text + ".";
}

PropertyRows BuildPropertyRows(const CFileNode* node) {
    PropertyRows rows;
    // Both pointers are checked before the dereference below; without properties even a file
    // system node gets no rows.
    if (node == nullptr || node->GetProperties() == nullptr) return rows;
    const IFileProperties& props = *node->GetProperties();
    const RowSet set = RowSetOf(node->GetFileSystemType());
    const bool folder = (props.GetAttributes() & kAttrDirectory) != 0;
    int64_t cluster0Sector = 0;
    uint32_t sectorsPerCluster = 0;
    node->GetGeometry(&cluster0Sector, &sectorsPerCluster);

    if (set == RowSet::Ntfs) {
        Add(rows, kName, props.GetName());
        // Properties of another kind under an NTFS root (a joined tree) show no record sector.
        if (props.GetFileSystemKind() == kFileSystemKindNTFS) {
            // The kind test above is what makes this cast valid; the row set alone says nothing
            // about the class of the properties.
            Add(rows, kRecordSector, Num(static_cast<const CNTFSFileProperties&>(props).GetRecordSector()));
        }
        Add(rows, kCompressed, YesNo(props.GetAttributes() & kAttrCompressed));
        Add(rows, kEncrypted, YesNo(props.GetAttributes() & kAttrEncrypted));
        AddStateRows(rows, props.GetStateFlags());
        if (!folder) AddRunRows(rows, props, set);
    } else if (set == RowSet::Fat) {
        Add(rows, kName, props.GetName());
        if (props.GetFileSystemKind() == kFileSystemKindFAT) {
            const auto& fat = static_cast<const CFATFileProperties&>(props);
            // A folder gets no run rows, so its own first cluster and sector are shown here. A
            // file's clusters appear in its layout row, so this part gives its parent's cluster
            // and sector.
            if (folder) {
                Add(rows, kSector, Num(ClusterSector(cluster0Sector, fat.GetFirstCluster(), sectorsPerCluster)));
                Add(rows, kCluster, Num(fat.GetFirstCluster()));
                Add(rows, kParent, Num(fat.GetParentCluster()));
            } else {
                Add(rows, kParent, Num(fat.GetParentCluster()));
                Add(rows, kParentSector, Num(ClusterSector(cluster0Sector, fat.GetParentCluster(), sectorsPerCluster)));
            }
        }
        AddStateRows(rows, props.GetStateFlags());
        if (!folder) AddRunRows(rows, props, set);
    } else if (set == RowSet::Raw && !folder) {
        Add(rows, kName, props.GetName());
        Add(rows, kDataAreaSector, Num(cluster0Sector));
        AddRunRows(rows, props, set);
    }
    // Applies whichever row set was chosen, even None. Both pairs go in at the front, so the
    // second insertion ends up first: sectors per cluster, start sector, then the rows built
    // above.
    if (node->IsFileSystemNode()) {
        rows.insert(rows.begin(), {LoadStr(kStartSector), Num(cluster0Sector)});
        rows.insert(rows.begin(), {LoadStr(kSectorPerCluster), Num(sectorsPerCluster)});
    }
    return rows;
}

namespace {

void AddBaseRows(PropertyRows& rows, const CSearchedPartitionInfo& info) {
    Add(rows, kPartitionSectorsCount, Num(static_cast<uint64_t>(info.totalSectors)));
    Add(rows, kDataAreaStartSector, Num(info.cluster0Sector));
    Add(rows, kSectorsPerCluster, Num(info.sectorsPerCluster));
}

std::string FatName(uint32_t type) {
    switch (type) {
    case kFsFat12: return "FAT12";
    case kFsFat16: return "FAT16";
    case kFsFat32: return "FAT32";
    case kFsExFat: return "EXFAT";
    default: return "UNKNOWN";
    }
}

// The caller chose these rows by file system type, which does not prove the class. For another
// kind the pointer stays null and the flags 0, so evidence shows as dash or "No" and the
// class-specific counts as 0, while the common fields are still filled.
void AddFatRows(PropertyRows& rows, const CSearchedPartitionInfo& info) {
    const bool isFat = info.GetKind() == kSearchedPartitionFAT;
    const auto* fat = isFat ? static_cast<const CFATSearchedPartitionInfo*>(&info) : nullptr;
    const uint32_t e = fat != nullptr ? fat->evidenceFlags : 0;
    Add(rows, kFatRank, LoadStr(kFullRank));
    Add(rows, kFatFileSystem, FatName(info.fileSystemType));
    Add(rows, kFromExFatDbr, YesDash(e & kFATEvidenceExFATBoot));
    Add(rows, kFromExFatBackup, YesDash(e & kFATEvidenceExFATBackupBoot));
    Add(rows, kFromFat32Dbr, YesDash(e & kFATEvidenceFAT32Boot));
    Add(rows, kFromFat32Backup, YesDash(e & kFATEvidenceFAT32BackupBoot));
    Add(rows, kFromFat16Dbr, YesDash(e & kFATEvidenceFAT16Boot));
    Add(rows, kFromFat12Dbr, YesDash(e & kFATEvidenceFAT12Boot));
    Add(rows, kFromFolders, YesDash(e & kFATEvidenceFolder));
    Add(rows, kFromFiles, YesDash(e & kFATEvidenceFiles));
    Add(rows, kFatStart, Num(info.startSector));
    Add(rows, kReserved, Num(fat != nullptr ? fat->reservedSectors : 0u));
    Add(rows, kFoundFat1, YesNo(e & kFATEvidenceFirstCopy));
    Add(rows, kFoundFat2, YesNo(e & kFATEvidenceSecondCopy));
    Add(rows, kSectorsPerFat, Num(fat != nullptr ? fat->sectorsPerFat : 0u));
    Add(rows, kFatDataArea, Num(info.cluster0Sector));
    Add(rows, kFatSpc, Num(info.sectorsPerCluster));
    Add(rows, kFatSectors, Num(static_cast<uint64_t>(info.totalSectors)));
}

void AddNtfsRows(PropertyRows& rows, const CSearchedPartitionInfo& info) {
    if (info.GetKind() != kSearchedPartitionNTFS) {
        AddBaseRows(rows, info);
        return;
    }
    const auto& n = static_cast<const CSearchedNTFSPartitionInfo&>(info);
    // Label and bit advance together: i = 3 pairs string 61400 with bit 8.
    for (int i = 0; i < 9; ++i) Add(rows, kNtfsEvidenceFirst + i, YesDash(n.evidenceFlags & kNtfsEvidenceBits[i]));
    AddBaseRows(rows, info);
    Add(rows, kTotalClusters, Num(n.clusterCount));
    Add(rows, kUseMft, YesNo(n.useMftFile != 0));
    Add(rows, kMftOnly, YesNo(n.mftFilesOnly != 0));
    Add(rows, kFoldersMatch, Num(n.matchedFolders));
    Add(rows, kFilesMatch, Num(n.matchedFiles));
    Add(rows, kSectorsPerRecord, Num(n.sectorsPerFileRecord));
    Add(rows, kLogFileMatch, Num(n.logFilePagesFound));
    Add(rows, kAttrDefMatch, Num(n.attrDefSectorsFound));
    Add(rows, kUpcaseMatch, Num(n.upCaseSectorsFound));
    Add(rows, kMftSector, Num(n.mftStartSector));
    Add(rows, kLogFileSector, Num(n.logFileRecordSector));
    Add(rows, kAttrDefSector, Num(n.attrDefRecordSector));
    Add(rows, kUpcaseSector, Num(n.upCaseRecordSector));
    Add(rows, kSystemFileSectors, Num(n.bitmapVolumeSectors));
}

}  // namespace

PropertyRows BuildScanPartitionRows(const CSearchedPartitionInfo* info, const LostPartitionRecord* record) {
    PropertyRows rows;
    if (info != nullptr) {
        // RAW and unknown types both take the default branch, which needs nothing beyond the base
        // class.
        switch (RowSetOf(info->fileSystemType)) {
        case RowSet::Fat: AddFatRows(rows, *info); break;
        case RowSet::Ntfs: AddNtfsRows(rows, *info); break;
        default: AddBaseRows(rows, *info); break;
        }
    } else if (record != nullptr) {
        Add(rows, kStartSector, Num(record->startSector));
        // Inserted in front, so the total comes before the start sector added above.
        rows.insert(rows.begin(), {LoadStr(kTotalSector), Num(record->sectorCount)});
    }
    return rows;
}
