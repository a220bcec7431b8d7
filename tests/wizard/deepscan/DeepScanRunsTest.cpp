// Which searchers a device gets by its size, its bus and the raw settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/model/CScanSettings.h"
#include "engine/search/IFileSystemSearchController.h"
#include "storage/util/ListHelpers.h"
#include "tests/support/ParamName.h"
#include "wizard/DeepScanRuns.h"

namespace {

// One device with the raw settings and the searcher types expected for it. The order in types
// counts, because the test compares whole vectors.
struct SearcherCase {
    const char* name;
    uint64_t sectors;
    bool usb;
    uint32_t rawOnly;
    uint32_t recoverRaw;
    std::vector<int> types;
};

// 3000000000 sectors lie between 2^31 (2147483648) and 2^32 (4294967296), so the same size loses
// the FAT searcher on USB and keeps it on SATA. Exactly 0x80000000 sectors still gets FAT on USB,
// so that limit is inclusive. With rawOnly set, the size no longer matters, and recoverRaw decides
// between one searcher and none.
const SearcherCase kSearcherCases[] = {
    {"UsbAbove2To31", 3000000000ull, true, 0, 1, {kSearcherNTFS, kSearcherExt2, kSearcherRAW}},
    {"SataAbove2To31", 3000000000ull, false, 0, 1, {kSearcherNTFS, kSearcherFAT, kSearcherExt2, kSearcherRAW}},
    {"SataAbove2To32", 0x100000001ull, false, 0, 1, {kSearcherNTFS, kSearcherExt2, kSearcherRAW}},
    {"UsbExactly2To31", 0x80000000ull, true, 0, 1, {kSearcherNTFS, kSearcherFAT, kSearcherExt2, kSearcherRAW}},
    {"RawOnly", 1000, false, 1, 1, {kSearcherRAW}},
    {"RawOnlyWithoutRaw", 1000, false, 1, 0, {}},
};

struct Searchers : ::testing::TestWithParam<SearcherCase> {
    // The settings object outlives a test, so it goes back to its defaults here; otherwise rawOnly
    // from one case would change the next.
    ~Searchers() override { *GetScanSettings() = CScanSettings(); }
};

TEST_P(Searchers, FollowTheDeviceSizeAndTheSettings) {
    const SearcherCase& c = GetParam();
    GetScanSettings()->rawOnly = c.rawOnly;
    GetScanSettings()->recoverRaw = c.recoverRaw;
    SearchControllerList list;
    CreateFileSystemSearchControllers(list, FatSearchAllowed(c.sectors, c.usb));
    std::vector<int> types;
    for (IFileSystemSearchController* s : list) types.push_back(s->GetType());
    // The list holds owning pointers, so the types are copied out first and the searchers freed
    // before the comparison.
    DeleteOwnedListObjects(list);
    EXPECT_EQ(types, c.types);
}

INSTANTIATE_TEST_SUITE_P(Devices, Searchers, ::testing::ValuesIn(kSearcherCases), velta::test::ParamName());

}  // namespace
