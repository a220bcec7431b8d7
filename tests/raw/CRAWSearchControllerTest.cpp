// The RAW searcher's block step over memory devices: skipped sectors, the ring and its limits.
#include "raw/CRAWSearchController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "CarvingFixtures.h"
#include "engine/model/CScanSettings.h"
#include "raw/RawAnalyserRegistry.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"

using velta::test::CarvingSample;

namespace {

constexpr uint64_t kBlock = 1000;

// Puts bytes at a sector of an image of the given number of sectors.
void Place(std::string& image, uint64_t sector, const std::string& bytes) { image.replace(sector * 512, bytes.size(), bytes); }

class RawScan : public ::testing::Test {
protected:
    void SetUp() override { m_savedTypes = GetScanSettings()->selectedRawTypes; }
    void TearDown() override { GetScanSettings()->selectedRawTypes = m_savedTypes; }

    // Every block of the device in order, as the intelligent search offers them.
    // Blocks [from, to) of the device in order, as the intelligent search offers them.
    void Scan(CRAWSearchController& controller, IStorageDevice& device, uint64_t from = 0, uint64_t to = UINT64_MAX) {
        const uint64_t total = device.GetTotalSectors();
        for (uint64_t block = from; block < to && block * kBlock < total; ++block) {
            const uint64_t first = block * kBlock;
            ASSERT_TRUE(controller.AnalyzeSectors(first, std::min(kBlock, total - first), &m_stats));
        }
    }

    void Start(CRAWSearchController& controller, IStorageDevice& device) {
        controller.SetDevice(&device);
        controller.SetStepSectors(kBlock);
        controller.SetRawFileInfoList(&m_hits);
        ASSERT_TRUE(controller.Prepare());
    }

    std::vector<uint32_t> m_savedTypes;
    CRawFileInfoList m_hits;
    SearchStats m_stats;
};

// Answers every sector it is offered and counts them; one that throws first.
class CountingAnalyser : public IRawFileAnalyser {
public:
    explicit CountingAnalyser(bool throws) : m_throws(throws) { typeCode = 40; }
    bool Identify(SectorBytes, CRawFileInfo& hit) override {
        ++offered;
        if (m_throws) throw std::runtime_error("broken analyser");
        hit.typeCode = 40;
        hit.size = 512;
        return true;
    }
    int offered = 0;

private:
    bool m_throws;
};

}  // namespace

TEST_F(RawScan, NoSelectedTypeReadsNothing) {
    GetScanSettings()->selectedRawTypes.clear();
    MemoryDevice device(std::string(3 * kBlock * 512, '\x77'));
    CRAWSearchController controller;
    Start(controller, device);
    Scan(controller, device);
    controller.EndSearch();
    EXPECT_EQ(device.readCalls, 0u);
    EXPECT_TRUE(m_hits.hits.empty());
}

TEST_F(RawScan, SectorsStartingWithEightZerosAreNeverOfferedAndThrowsArePassedOver) {
    MemoryDevice device(std::string(kBlock * 512, '\0'));
    for (uint64_t s : {3u, 10u, 11u}) device.Sector(s)[0] = 'x';
    device.Sector(20)[8] = 'y';  // data after eight zero bytes
    CRAWSearchController controller;
    Start(controller, device);
    RawAnalyserList& registry = GetRawAnalyserRegistry();
    registry.clear();
    registry.push_back(std::make_unique<CountingAnalyser>(true));
    registry.push_back(std::make_unique<CountingAnalyser>(false));
    auto* thrower = static_cast<CountingAnalyser*>(registry[0].get());
    auto* counter = static_cast<CountingAnalyser*>(registry[1].get());
#ifdef VELTA_SEE_FAULTS
    // This build lets faults through: the first sector offered ends the block with the analyser's exception.
    EXPECT_THROW(controller.AnalyzeSectors(0, kBlock, &m_stats), std::runtime_error);
    EXPECT_EQ(thrower->offered, 1);
    EXPECT_EQ(counter->offered, 0);
    EXPECT_TRUE(m_hits.hits.empty());
    registry.erase(registry.begin());
    Scan(controller, device);
    EXPECT_EQ(counter->offered, 3);
#else
    Scan(controller, device);
    EXPECT_EQ(thrower->offered, 3);
    EXPECT_EQ(counter->offered, 3);
#endif
    ASSERT_EQ(m_hits.hits.size(), 3u);
    EXPECT_EQ(m_hits.hits[1]->startSector, 10u);
    EXPECT_EQ(m_hits.hits[1]->analyser, counter);
    EXPECT_EQ(m_hits.hits[1]->analyserCode, 40);
    EXPECT_EQ(m_stats.counters[6], 3);
    EXPECT_EQ(m_stats.counters[7], 3);
    // A block larger than the step would overrun the block buffer.
    EXPECT_FALSE(controller.AnalyzeSectors(0, kBlock + 1, &m_stats));
    controller.EndSearch();
}

TEST_F(RawScan, JpegMeasuredWhenItsBlockIsTheRingsOldest) {
    const std::string jpeg = CarvingSample("photo-plasma.jpg");
    const std::string mp4 = CarvingSample("clip.mp4");
    ASSERT_FALSE(jpeg.empty() || mp4.empty());
    std::string image(30 * kBlock * 512 + 300 * 512, '\0');  // a short last block
    Place(image, 5, jpeg);
    Place(image, 600, mp4);
    Place(image, 15000, jpeg);  // in the last 20 blocks: never measured during the scan
    MemoryDevice device(image);
    CRAWSearchController controller;
    Start(controller, device);
    Scan(controller, device, 0, 20);
    ASSERT_EQ(m_hits.hits.size(), 3u);
    EXPECT_EQ(m_hits.hits[0]->size, 0u);
    Scan(controller, device, 20, 21);  // the ring is full: block 0 is its oldest
    EXPECT_EQ(m_hits.hits[0]->size, jpeg.size());
    Scan(controller, device, 21);
    controller.EndSearch();
    ASSERT_EQ(m_hits.hits.size(), 3u);
    EXPECT_EQ(m_hits.hits[1]->typeCode, 50u);
    EXPECT_EQ(m_hits.hits[1]->size, 0u);  // an MP4 is measured only by the tree, over the device
    EXPECT_EQ(m_hits.hits[2]->startSector, 15000u);
    EXPECT_EQ(m_hits.hits[2]->size, 0u);
    EXPECT_EQ(m_hits.FindAtSector(600), m_hits.hits[1]);
}

// A length walk that runs into the end of the ring has seen only part of the file, and such a length is never
// kept: the tree measures the hit again over the whole device.
TEST_F(RawScan, JpegLargerThanTheRingKeepsNoLength) {
    const std::string huge = CarvingSample("photo-huge.jpg", true);
    ASSERT_FALSE(huge.empty());
    ASSERT_GT(huge.size(), kRawRingBlocks * kBlock * 512);
    std::string image(huge.size() + 25 * kBlock * 512, '\0');
    Place(image, 0, huge);
    MemoryDevice device(image);
    CRAWSearchController controller;
    Start(controller, device);
    Scan(controller, device);
    controller.EndSearch();
    ASSERT_GE(m_hits.hits.size(), 1u);
    EXPECT_EQ(m_hits.hits[0]->startSector, 0u);
    EXPECT_EQ(m_hits.hits[0]->size, 0u);
}

TEST_F(RawScan, UnreadableBlockIsZerosAndTheRingStaysInStep) {
    const std::string jpeg = CarvingSample("photo-plasma.jpg");
    ASSERT_FALSE(jpeg.empty());
    std::string image(25 * kBlock * 512, '\0');
    Place(image, 2 * kBlock + 7, jpeg);  // in a block that cannot be read
    Place(image, 3 * kBlock + 1, jpeg);
    MemoryDevice device(image);
    device.AddBadSectors(2 * kBlock + 500, 1);
    CRAWSearchController controller;
    Start(controller, device);
    Scan(controller, device);
    controller.EndSearch();
    ASSERT_EQ(m_hits.hits.size(), 1u);
    EXPECT_EQ(m_hits.hits[0]->startSector, 3 * kBlock + 1);
    EXPECT_EQ(m_hits.hits[0]->size, jpeg.size());
}
