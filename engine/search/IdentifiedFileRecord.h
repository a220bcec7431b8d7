// Named files met by the file-system searchers, kept to count those that carving confirms where a candidate
// partition places them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CRawFileInfoList;
class CSearchedPartitionInfo;

struct IdentifiedFileRecord {
    uint16_t typeCode = 0;
    int64_t firstCluster = -1;
    int64_t entrySector = -1;
};

// In scan order, so ascending by entrySector.
using IdentifiedFileList = std::vector<IdentifiedFileRecord>;

bool IdentifyFileByName(IdentifiedFileRecord& record, const char* name, uint8_t nameLength, int64_t firstCluster,
                        int64_t entrySector);
bool IdentifyFileByWideName(IdentifiedFileRecord& record, const char16_t* name, uint8_t nameLength,
                            int64_t firstCluster, int64_t entrySector);
// Appends nothing for a name without a known type or a negative number.
void AddIdentifiedFile(IdentifiedFileList& list, const char* name, uint8_t nameLength, int64_t firstCluster,
                       int64_t entrySector);
// Adds to candidate.matchedFiles every record whose file a carving hit of its type starts where the candidate's
// geometry puts the file's first cluster.
void CountMatchedFiles(const IdentifiedFileList& records, const CRawFileInfoList& hits,
                       CSearchedPartitionInfo& candidate);
