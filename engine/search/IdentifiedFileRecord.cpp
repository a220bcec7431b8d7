// Named files met by the file-system searchers, kept to count those that carving confirms where a candidate
// partition places them.
#include "IdentifiedFileRecord.h"

#include "engine/model/RawFileType.h"
#include "engine/search/CSearchedPartitionInfo.h"
#include "engine/model/CRawFileInfo.h"

namespace {

// Gate shared by both name lookups: the record is written only when the type is nonzero and
// neither number is negative, and on refusal it keeps its old contents. Cluster 0 and sector 0
// pass.
bool Fill(IdentifiedFileRecord& record, RawFileType type, int64_t firstCluster, int64_t entrySector) {
    if (type == 0 || firstCluster < 0 || entrySector < 0) return false;
    record.typeCode = type;
    record.firstCluster = firstCluster;
    record.entrySector = entrySector;
    return true;
}

}  // namespace

bool IdentifyFileByName(IdentifiedFileRecord& record, const char* name, uint8_t nameLength, int64_t firstCluster,
                        int64_t entrySector) {
    LoadFileTypeTable();
    return Fill(record, RawFileTypeFromName(nameLength, name), firstCluster, entrySector);
}

bool IdentifyFileByWideName(IdentifiedFileRecord& record, const char16_t* name, uint8_t nameLength,
                            int64_t firstCluster, int64_t entrySector) {
    LoadFileTypeTable();
    return Fill(record, RawFileTypeFromWideName(name, nameLength), firstCluster, entrySector);
}

// Appends without sorting, so calls must come in ascending entrySector order for CountMatchedFiles
// to work.
void AddIdentifiedFile(IdentifiedFileList& list, const char* name, uint8_t nameLength, int64_t firstCluster,
                       int64_t entrySector) {
    IdentifiedFileRecord record;
    if (IdentifyFileByName(record, name, nameLength, firstCluster, entrySector)) list.push_back(record);
}

// Adds to matchedFiles without clearing it first. With cluster0Sector 1000, 8 sectors a cluster
// and totalSectors 100, first cluster 5 lands on sector 1040 and needs a hit there; cluster 13
// lands on 1104, past the end at 1100, and is skipped.
void CountMatchedFiles(const IdentifiedFileList& records, const CRawFileInfoList& hits,
                       CSearchedPartitionInfo& candidate) {
    const __int128 first = candidate.cluster0Sector;
    const __int128 end = first + candidate.totalSectors;
    for (const IdentifiedFileRecord& record : records) {
        if (record.entrySector < first) continue;
        // The list ascends by entrySector, so no later record can fall inside the range either.
        if (record.entrySector >= end) break;
        // Computed wide: a crafted first cluster cannot overflow the product.
        const __int128 sector = first + static_cast<__int128>(candidate.sectorsPerCluster) * record.firstCluster;
        if (sector < first || sector >= end) continue;
        const CRawFileInfo* hit = hits.FindAtSector(static_cast<uint64_t>(sector));
        // Records are not deduplicated: two that name the same first cluster each add one.
        if (hit != nullptr && hit->typeCode == record.typeCode) ++candidate.matchedFiles;
    }
}
