// The deep-scan pass with the RAW searcher, then the "Raw Files" tree, over memory devices with damage.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

#include "CarvingFixtures.h"
#include "engine/model/CFileNode.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/IFileProperties.h"
#include "engine/search/CIntelligentSearchController.h"
#include "raw/CRAWSearchController.h"
#include "raw/RawTreeContext.h"
#include "storage/device/CStorageDeviceWithCache.h"
#include "support/MemoryDevice.h"

using velta::test::CarvingSample;

namespace {

// Cancels once the given number of blocks was reported.
class CancelAfter : public IIntelligentSearchCallback {
public:
    explicit CancelAfter(uint64_t blocks) : m_blocks(blocks) {}
    void SetProgress(uint64_t step) override { m_done = step + 1; }
    void SetRange(uint64_t, uint64_t) override {}
    bool IsCancelled() override { return m_done >= m_blocks; }
    void PumpMessages() override {}
    void GetStats(SearchStats*) override {}
    void SetStats(const SearchStats*) override {}

private:
    uint64_t m_blocks;
    std::atomic<uint64_t> m_done{0};  // IsCancelled is asked from a searcher's thread too
};

// Scans the device for RAW hits; the hits go into list. threads 0: the default.
void Scan(IStorageDevice& device, CRawFileInfoList& list, IIntelligentSearchCallback* callback = nullptr,
          unsigned threads = 0) {
    CIntelligentSearchController search;
    if (threads != 0) search.SetThreads(threads);
    search.SetDevice(&device);
    auto* raw = new CRAWSearchController;
    search.AddController(raw);
    SetRawFileInfoListForAll(search.controllers, &list);
    ASSERT_TRUE(RunIntelligentSearch(callback, &search));
    for (IFileSystemSearchController* c : search.controllers) delete c;
}

// Start, type and length of every hit, in list order.
std::vector<std::tuple<uint64_t, uint32_t, uint64_t>> HitRows(const CRawFileInfoList& list) {
    std::vector<std::tuple<uint64_t, uint32_t, uint64_t>> rows;
    for (const CRawFileInfo* h : list.hits) rows.emplace_back(h->startSector, h->typeCode, h->size);
    return rows;
}

// The carved lengths of the tree, by start sector.
std::map<uint64_t, int64_t> TreeLengths(IStorageDevice& device, CRawFileInfoList& list) {
    RawTreeContext ctx;
    FileTreeHandle<> root = BuildRAWTree(&ctx, &device, &list.iterator, nullptr, nullptr);
    std::map<uint64_t, int64_t> out;
    if (root == nullptr) return out;
    for (const CFileNode* type = root->GetFirstChild(); type != nullptr; type = type->GetNextSibling()) {
        for (const CFileNode* file = type->GetFirstChild(); file != nullptr; file = file->GetNextSibling()) {
            std::unique_ptr<IDataRunList> runs(file->GetProperties()->CreateDataRunList());
            out[static_cast<uint64_t>(runs->Runs()[0].start)] = file->GetProperties()->GetFileSize();
        }
    }
    return out;
}

}  // namespace

TEST(RawPipeline, DamagedJpegIsMeasuredOverItsUnreadableSectorsAndNeverPastTheDeviceEnd) {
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
    // The unreadable sectors read as zeros inside the scan data: the walk reaches the picture's end.
    EXPECT_EQ(lengths.at(100), static_cast<int64_t>(wide.size()));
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

// A scan cancelled half-way keeps what it found so far, and the next scan over the same device, with the ring,
// window and analyser dispatch set up again, finds what an uncancelled one does.
TEST(RawPipeline, ScanAfterACancelledOneFindsWhatAWholeScanFinds) {
    const std::string jpeg = CarvingSample("photo-plasma.jpg");
    const std::string mp4 = CarvingSample("clip.mp4");
    ASSERT_FALSE(jpeg.empty() || mp4.empty());
    std::string image(60000 * 512, '\0');
    for (uint64_t s = 0; s < 50; ++s) image.replace((s * 1100 + 13) * 512, jpeg.size(), jpeg);
    image.replace(30000 * 512, mp4.size(), mp4);
    MemoryDevice device(image);
    CRawFileInfoList whole;
    Scan(device, whole);
    ASSERT_EQ(whole.hits.size(), 51u);

    // On threads the measurements still queued are left undone.
    CRawFileInfoList cancelled;
    CancelAfter cancel(25);
    Scan(device, cancelled, &cancel, 8);
    ASSERT_FALSE(cancelled.hits.empty());
    ASSERT_LT(cancelled.hits.size(), whole.hits.size());
    const auto found = HitRows(cancelled);
    const auto all = HitRows(whole);
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(std::get<0>(found[i]), std::get<0>(all[i]));
        EXPECT_EQ(std::get<1>(found[i]), std::get<1>(all[i]));
    }
    CRawFileInfoList again;
    Scan(device, again);
    EXPECT_EQ(HitRows(again), all);
}

// Lengths measured by workers, each over the window its hit was due at, are those measured on the scan's thread:
// files every few blocks for longer than the ring and its spare blocks, some across unreadable sectors, some cut
// by the window's end.
TEST(RawPipeline, HitsAndLengthsAreTheSameOnOneTwoAndEightThreads) {
    const std::string jpeg = CarvingSample("photo-plasma.jpg");
    const std::string wide = CarvingSample("photo-wide.jpg");
    const std::string huge = CarvingSample("photo-huge.jpg", true);
    ASSERT_FALSE(jpeg.empty() || wide.empty() || huge.empty());
    std::string image(200000 * 512, '\0');
    for (uint64_t s = 0; s < 190; ++s) {
        const std::string& file = s % 3 == 0 ? wide : jpeg;
        image.replace((s * 1000 + 5 + s % 7) * 512, file.size(), file);
    }
    image.replace(150500 * 512, huge.size(), huge);
    MemoryDevice device(image);
    device.AddBadSectors(40000 + 10, 3);
    device.AddBadSectors(120005 + 20, 1);
    CRawFileInfoList one;
    Scan(device, one, nullptr, 1);
    ASSERT_GE(one.hits.size(), 150u);
    const auto rows = HitRows(one);
    size_t measured = 0;
    for (const auto& row : rows) measured += std::get<2>(row) != 0 ? 1 : 0;
    EXPECT_GT(measured, 100u);
    for (unsigned threads : {2u, 8u}) {
        CRawFileInfoList many;
        Scan(device, many, nullptr, threads);
        EXPECT_EQ(HitRows(many), rows) << threads;
    }
}
