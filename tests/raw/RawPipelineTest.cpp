// The deep-scan pass with the RAW searcher, then the "Raw Files" tree, over memory devices with damage.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>

#include "CarvingFixtures.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/IFileProperties.h"
#include "engine/search/CIntelligentSearchController.h"
#include "raw/CRAWSearchController.h"
#include "raw/RawTreeContext.h"
#include "storage/device/CStorageDeviceWithCache.h"
#include "support/MemoryDevice.h"

using velta::test::CarvingSample;

namespace {

// Scans the device for RAW hits; the hits go into list.
void Scan(IStorageDevice& device, CRawFileInfoList& list) {
    CIntelligentSearchController search;
    search.SetDevice(&device);
    auto* raw = new CRAWSearchController;
    search.AddController(raw);
    SetRawFileInfoListForAll(search.controllers, &list);
    ASSERT_TRUE(RunIntelligentSearch(nullptr, &search));
    for (IFileSystemSearchController* c : search.controllers) delete c;
}

// The carved lengths of the tree, by start sector.
std::map<uint64_t, int64_t> TreeLengths(IStorageDevice& device, CRawFileInfoList& list) {
    RawTreeContext ctx;
    CFileNode* root = BuildRAWTree(&ctx, &device, &list.iterator, nullptr, nullptr);
    std::map<uint64_t, int64_t> out;
    if (root == nullptr) return out;
    for (const CFileNode* type = root->GetFirstChild(); type != nullptr; type = type->GetNextSibling()) {
        for (const CFileNode* file = type->GetFirstChild(); file != nullptr; file = file->GetNextSibling()) {
            std::unique_ptr<IDataRunList> runs(file->GetProperties()->CreateDataRunList());
            out[static_cast<uint64_t>(runs->Runs()[0].start)] = file->GetProperties()->GetFileSize();
        }
    }
    FreeFileTree(root);
    return out;
}

}  // namespace

TEST(RawPipeline, DamagedJpegIsRecoveredUpToTheDamageAndNeverPastTheDeviceEnd) {
    const std::string wide = CarvingSample("photo-wide.jpg");
    const std::string huge = CarvingSample("photo-huge.jpg", true);
    ASSERT_FALSE(wide.empty() || huge.empty());
    // wide at 100 with unreadable sectors inside it; huge (larger than the scan's ring) cut by the device end.
    std::string image(100 * 512, '\0');
    image += wide;
    image.resize(40000 * 512, '\0');
    image += huge.substr(0, 6000000);
    MemoryDevice device(image);
    device.AddBadSectors(100 + 90, 4);
    CRawFileInfoList hits;
    Scan(device, hits);
    ASSERT_EQ(hits.hits.size(), 2u);
    const std::map<uint64_t, int64_t> lengths = TreeLengths(device, hits);
    EXPECT_EQ(lengths.at(100), 90 * 512);
    EXPECT_EQ(lengths.at(40000), 6000000 / 512 * 512 + (6000000 % 512 ? 512 : 0));
    EXPECT_LE(static_cast<uint64_t>(lengths.at(40000)), (device.GetTotalSectors() - 40000) * 512);
}

// The analysers share one window buffer: a second scan waits for the first instead of reading through it.
TEST(RawPipeline, ScansOnTwoThreadsTakeTurnsAndBothFindTheirFiles) {
    const std::string jpeg = CarvingSample("photo-plasma.jpg");
    const std::string other = CarvingSample("photo-noise.jpg");
    ASSERT_FALSE(jpeg.empty() || other.empty());
    std::string a(25000 * 512, '\0'), b(25000 * 512, '\0');
    for (uint64_t s = 0; s < 20; ++s) a.replace((s * 1000 + 3) * 512, jpeg.size(), jpeg);
    for (uint64_t s = 0; s < 20; ++s) b.replace((s * 1000 + 7) * 512, other.size(), other);
    MemoryDevice deviceA(a), deviceB(b);
    CRawFileInfoList hitsA, hitsB;
    std::thread first([&] { Scan(deviceA, hitsA); });
    std::thread second([&] { Scan(deviceB, hitsB); });
    first.join();
    second.join();
    ASSERT_EQ(hitsA.hits.size(), 20u);
    ASSERT_EQ(hitsB.hits.size(), 20u);
    for (const CRawFileInfo* h : hitsA.hits) {
        if (h->startSector < 4000) {
            EXPECT_EQ(h->size, jpeg.size());
        }
    }
    for (const CRawFileInfo* h : hitsB.hits) {
        if (h->startSector < 4000) {
            EXPECT_EQ(h->size, other.size());
        }
    }
}
