// Stored candidate partitions (base, NTFS and FAT records) read back through the scan-state reader, as a saved
// deep scan is resumed. The section holds a kind byte before each record.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "FuzzSeeds.h"
#include "engine/fat/CFATSearchedPartitionInfo.h"
#include "engine/ntfs/CSearchedNTFSPartitionInfo.h"
#include "engine/scanstate/CRSData.h"
#include "engine/scanstate/ScanStateSections.h"
#include "engine/search/CSearchedPartitionInfo.h"

namespace {

// Bounds the work for one input: without it, the read loop would stop only at a failed kind read,
// a failed open or an exception.
constexpr int kMaxRecords = 16;

// The folder is made on the first call and shared by seeds and inputs, which keep apart by file
// name.
const FuzzScratchFolder& Folder() {
    static const FuzzScratchFolder folder("candidates");
    return folder;
}

// The remainder lets any byte choose a type, so no input is rejected here: 200 % 3 is 2 and gives
// the base record. The caller owns the result.
std::unique_ptr<CSearchedPartitionInfo> MakeRecord(uint8_t kind) {
    switch (kind % 3) {
    case 0: return std::make_unique<CSearchedNTFSPartitionInfo>();
    case 1: return std::unique_ptr<CSearchedPartitionInfo>(CreateFATSearchedPartitionInfo());
    default: return std::make_unique<CSearchedPartitionInfo>();
    }
}

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    const std::string path = Folder().File("seed.rdf");
    CRSDataEx* w = GetRdfWriter();
    w->Open(path.c_str(), true);
    w->SetStateKind(2);
    w->OpenSection(&kPartitionInfoSection);
    for (uint8_t kind = 0; kind < 3; ++kind) {
        std::unique_ptr<CSearchedPartitionInfo> record = MakeRecord(kind);
        record->fileSystemType = 7 + kind;
        record->startSector = 2048 * (kind + 1);
        record->totalSectors = 409600;
        record->matchedFiles = 12;
        record->rankScore = 0.5;
        if (auto* ntfs = dynamic_cast<CSearchedNTFSPartitionInfo*>(record.get())) ntfs->mftStartSector = 4096;
        if (auto* fat = dynamic_cast<CFATSearchedPartitionInfo*>(record.get())) fat->evidenceFlags = kFATEvidenceFAT32Boot;
        // The kind goes first because the reader must build the matching type before it can call
        // Load.
        w->Write(&kind, 1);
        record->Save(w);
    }
    w->CloseSection();
    w->Close();
    // Read back only after Close, so that the seed is the finished file.
    return {GetFuzzFile(path)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Folder().File("input.rdf");
    if (!PutFuzzFile(path, data, size)) std::abort();
    CRSDataEx* r = GetRdfReader();
    if (!r->Open(path.c_str(), false)) return 0;
    // An IRSException ends the reading but not the run: the current record is freed by its
    // unique_ptr, and control still reaches Close, as it does when a kind byte can't be read.
    try {
        if (r->OpenSection(&kPartitionInfoSection)) {
            for (int i = 0; i < kMaxRecords; ++i) {
                uint8_t kind = 0;
                if (!r->Read(&kind, 1)) break;
                std::unique_ptr<CSearchedPartitionInfo> record = MakeRecord(kind);
                // Loaded records are listed, not ranked: the ranking's sums take counters of a fresh pass.
                record->Load(r);
            }
        }
    } catch (const IRSException&) {
    }
    r->Close();
    return 0;
}
