// One section payload through its loader, as a scan-state reader hands it over: VELTA_FUZZ_SECTION 0 the
// searchers, 1 the candidate partitions, 2 a disk's found partitions.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/ext2/CEXT2SearchController.h"
#include "engine/ext2/CExt2SearchedPartitionInfo.h"
#include "engine/fat/CFATSearchController.h"
#include "engine/fat/CFATSearchedPartitionInfo.h"
#include "engine/ntfs/CNTFSSearchController.h"
#include "engine/ntfs/CSearchedNTFSPartitionInfo.h"
#include "engine/scanstate/searchers/SearchStateSections.h"
#include "raw/CRAWSearchController.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "tests/engine/MemoryStream.h"
#include "tests/support/ByteBuilders.h"
#include "tests/support/MemoryDevice.h"

namespace {

// Passes a section's bytes from a memory stream to one of three loaders, chosen when the target is
// compiled. The seeds come from the matching save functions, so saver and loader must agree on the
// format. Only the found-partition variant needs this disk size, hence the attribute that silences
// the unused warning in the other two.
[[maybe_unused]] constexpr uint64_t kDiskSectors = 8192;

#if VELTA_FUZZ_SECTION == 0
using velta::test::Le32;
#endif

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    velta::test::MemoryStream s;
#if VELTA_FUZZ_SECTION == 0
    // The list holds plain pointers, so the objects are freed explicitly once their state is in
    // the stream.
    SearchControllerList list = {new CNTFSSearchController, new CFATSearchController, new CRAWSearchController,
                                 new CEXT2SearchController};
    SaveControllerList(list, &s);
    DeleteOwnedListObjects(list);
    // A FAT searcher with two directory-sector records and one exFAT record.
    std::string fat = std::string("\x01\0\0\0\0\0\0\0", 8) + Le32(1) + Le32(2);
    // Records are 16 bytes. A count of 2 stands before the first pair, and the count of 1 added
    // after the second record introduces the third.
    for (int i = 0; i < 3; ++i) fat += std::string(16, static_cast<char>(i + 1)) + (i == 1 ? Le32(1) : "");
    return {s.data, fat};
#elif VELTA_FUZZ_SECTION == 1
    CandidateList list = {new CSearchedNTFSPartitionInfo, CreateFATSearchedPartitionInfo(),
                          new CExt2SearchedPartitionInfo, new CSearchedPartitionInfo};
    for (CSearchedPartitionInfo* c : list) c->startSector = 2048;
    SavePartitionInfoList(&s, list);
    DeleteOwnedListObjects(list);
    return {s.data};
#else
    // Declared before the list, so the partition devices built over this disk are destroyed first.
    MemoryDevice disk(kDiskSectors);
    FoundPartitionList list;
    // With 8192 sectors on the disk, the partition at 9000 starts past its end, while the other
    // two fit.
    for (uint64_t start : {63ull, 2048ull, 9000ull}) {
        std::unique_ptr<FoundPartition, FoundPartitionDeleter> p(new FoundPartition);
        p->start = start;
        p->sectors = 1000;
        std::strcpy(p->label, "LABEL");
        p->partitionDevice = new CBasicPartitionDevice(&disk, start, 1000);
        list.push_back(std::move(p));
    }
    // The second entry, starting at 2048, is saved as the selected one.
    SaveDiskPartitionList(&s, list, list[1].get());
    return {s.data};
#endif
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The stream gets its own copy of the input. An IRSException from a loader counts as a normal
    // refusal; other exceptions leave the function and stop the fuzzer.
    velta::test::MemoryStream s(std::string(reinterpret_cast<const char*>(data), size));
    try {
#if VELTA_FUZZ_SECTION == 0
        SearchControllerList list;
        LoadControllerList(list, &s);
        DeleteOwnedListObjects(list);
#elif VELTA_FUZZ_SECTION == 1
        CandidateList list;
        LoadPartitionInfoList(list, &s);
        DeleteOwnedListObjects(list);
#else
        MemoryDevice disk(kDiskSectors);
        FoundPartitionList list;
        FoundPartition* selected = nullptr;
        LoadDiskPartitionList(list, selected, &disk, &s);
#endif
    } catch (const IRSException&) {
    }
    return 0;
}
