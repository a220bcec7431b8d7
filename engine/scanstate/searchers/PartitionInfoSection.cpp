// Saves the candidate partitions of a deep scan with their kinds and reads them back into the right classes.
#include <memory>

#include "SearchStateSections.h"
#include "TypedListSection.h"
#include "engine/ext2/CExt2SearchedPartitionInfo.h"
#include "engine/fat/CFATSearchedPartitionInfo.h"
#include "engine/ntfs/CSearchedNTFSPartitionInfo.h"
#include "engine/scanstate/ScanStateSections.h"
#include "platform/Log.h"

namespace {

// Stores a candidate list as a count followed by a kind code and a record per candidate, and
// rebuilds it by turning each code into a new object whose own Load reads the record. GetKind and
// the switch here must agree, or a record is read by the wrong class. A code without a case gives
// null, which makes the shared list loader give up.
std::unique_ptr<CSearchedPartitionInfo> CreateCandidate(uint32_t kind) {
    switch (kind) {
        case kSearchedPartitionNTFS: return std::make_unique<CSearchedNTFSPartitionInfo>();
        case kSearchedPartitionFAT: return std::unique_ptr<CSearchedPartitionInfo>(CreateFATSearchedPartitionInfo());
        case kSearchedPartitionExt2: return std::make_unique<CExt2SearchedPartitionInfo>();
        case kSearchedPartitionBase: return std::make_unique<CSearchedPartitionInfo>();
        default: return nullptr;
    }
}

}  // namespace

bool SavePartitionInfoList(IRSData* stream, const CandidateList& list) {
    if (stream == nullptr || !stream->OpenSection(&kPartitionInfoSection)) return false;
    rdf::PutU64(stream, list.size());
    for (const CSearchedPartitionInfo* info : list) {
        // The kind goes first because the reader has to pick the class before that class can read
        // its record.
        rdf::PutU32(stream, static_cast<uint32_t>(info->GetKind()));
        info->Save(stream);
    }
    stream->CloseSection();
    return true;
}

bool LoadPartitionInfoList(CandidateList& list, IRSData* stream) {
    // Runs before the null check, so the old candidates are gone even when there is no stream.
    DeleteOwnedListObjects(list);
    if (stream == nullptr) return false;
    return LoadTypedListSection(list, stream, &kPartitionInfoSection, CreateCandidate);
}
