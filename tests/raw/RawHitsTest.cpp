// Carving hits: the properties a hit fills and two hits at one sector.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/model/CRAWFileProperties.h"
#include "engine/model/CRawFileInfo.h"
#include "raw/IRawFileAnalyser.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"

namespace {

// Overrides Identify alone, so the tests reach the inherited type code and DetermineLength.
class Nothing : public IRawFileAnalyser {
public:
    bool Identify(SectorBytes, CRawFileInfo&) override { return false; }
};

}  // namespace

TEST(RawFileInfo, FillFilePropertiesCoversWholeSectors) {
    CRAWFileProperties p;
    ASSERT_TRUE(CRawFileInfo::FillFileProperties(CRawFileInfo{2048, 1025, 40, 40, nullptr}, &p));
    EXPECT_EQ(p.GetFileSize(), 1025);
    std::unique_ptr<IDataRunList> runs(p.CreateDataRunList());
    ASSERT_TRUE(runs);
    // 1025 bytes fill two 512-byte sectors and one byte of a third, so the run is 3 sectors long
    // while the file size stays exact.
    EXPECT_EQ(runs->Runs().front(), (DataRun{2048, 3}));
    // The all-ones start reads as -1 in the run, and a size of zero gives a run of no sectors.
    ASSERT_TRUE(CRawFileInfo::FillFileProperties(CRawFileInfo{~0ull, 0, 0, kNoAnalyserCode, nullptr}, &p));
    runs.reset(p.CreateDataRunList());
    EXPECT_EQ(runs->Runs().front(), (DataRun{-1, 0}));
    EXPECT_FALSE(CRawFileInfo::FillFileProperties(CRawFileInfo{}, nullptr));
}

TEST(RawFileInfo, TwoHitsAtOneSectorAreBothOwned) {
    Nothing analyser;
    EXPECT_EQ(analyser.typeCode, -1);
    CRawFileInfo probe;
    MemoryDevice device = MemoryDevice::Stamped(10);
    // The inherited DetermineLength succeeds without measuring: the size stays 0 and no analyser
    // code is set.
    EXPECT_TRUE(analyser.DetermineLength(probe, &device));
    EXPECT_EQ(probe.size, 0u);
    EXPECT_EQ(probe.analyserCode, kNoAnalyserCode);
    auto* list = new CRawFileInfoList;
    auto* first = new CRawFileInfo{50, 1, 40, 40, &analyser};
    list->Add(first);
    list->Add(new CRawFileInfo{50, 2, 11, 11, &analyser});
    EXPECT_EQ(list->hits.size(), 2u);
    // Sharing sector 50 drops neither hit; the lookup returns the one added first.
    EXPECT_EQ(list->FindAtSector(50), first);
    // Clears the hits' pointers to the analyser, a local of this test, but leaves the hits listed.
    list->ForgetAnalysers();
    EXPECT_EQ(list->hits[1]->analyser, nullptr);
    DeleteRawFileInfoList(list);
}
