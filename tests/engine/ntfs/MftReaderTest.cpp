// Finding a volume's $MFT and reading its table, on ntfs-3g volumes, damaged copies and a hand-built table.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "RecordBuilder.h"
#include "engine/ntfs/CNTFSDBR.h"
#include "engine/ntfs/MftReader.h"
#include "storage/device/CImageFileDevice.h"
#include "support/FixtureCache.h"
#include "support/BadSectorReads.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"
#include "support/ParamName.h"

using velta::ByteWriter;
using velta::test::RecordBuilder;

namespace {

std::set<int64_t> UserRecords(const std::string& image) {
    std::string out;
    velta::test::RunShell("ntfsls -R -a -i '" + image + "' 2>/dev/null | awk '$1 >= 16 && $1 != 24 && $1 != 25 && $1 != 26 {print $1}'", &out);
    std::set<int64_t> numbers;
    std::istringstream in(out);
    for (int64_t n; in >> n;) numbers.insert(n);
    return numbers;
}

std::multiset<int64_t> ReadAll(IStorageDevice* device, int64_t* chunks = nullptr, int stopAfter = -1) {
    uint8_t sector[512];
    EXPECT_TRUE(device->ReadSectors(sector, 0, 1));
    CNTFSDBR boot;
    EXPECT_TRUE(boot.Assign(sector));
    MftLocation location;
    EXPECT_TRUE(LocateMft(device, boot, 0, location));
    std::multiset<int64_t> seen;
    MftReadHooks hooks;
    hooks.visit = [&](const MftRecordSlot& slot) { seen.insert(slot.number); };
    hooks.chunkDone = [&](int64_t done) { return stopAfter < 0 || done < stopAfter; };
    const int64_t n = ReadMftRecords(device, location.GetRuns(), boot.GetFileRecordSize() / 512,
                                     boot.GetSectorsPerCluster(), 0, hooks);
    if (chunks != nullptr) *chunks = n;
    return seen;
}

class MftOnVolume : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(velta::test::ToolsInstalled({"ntfsls"}));
        std::string why;
        const std::string cluster = std::to_string(GetParam());
        m_path = velta::test::CachedFixture("make-ntfs-volume.sh", cluster, "ntfs-" + cluster + ".img", why);
        if (m_path.empty()) GTEST_SKIP() << why;
        m_expected = UserRecords(m_path);
        ASSERT_GT(m_expected.size(), 60u);
    }
    std::string m_path;
    std::set<int64_t> m_expected;
};

}  // namespace

TEST_P(MftOnVolume, EveryListedRecordOnceAndTheDeletedOnes) {
    CImageFileDevice device(m_path.c_str());
    ASSERT_TRUE(device.Open());
    const std::multiset<int64_t> seen = ReadAll(&device);
    for (int64_t n : m_expected) EXPECT_EQ(seen.count(n), 1u) << n;
    // Three files were deleted: their records are read too, and nothing is read twice.
    EXPECT_GE(seen.size(), m_expected.size() + 3);
    EXPECT_EQ(std::set<int64_t>(seen.begin(), seen.end()).size(), seen.size());
}

TEST_P(MftOnVolume, RecordZeroDamagedFallsBackToTheMirror) {
    const std::string dir = velta::test::ScratchDir("mirror");
    const std::string copy = dir + "/v.img";
    std::filesystem::copy_file(m_path, copy);
    CImageFileDevice original(m_path.c_str());
    ASSERT_TRUE(original.Open());
    uint8_t sector[512];
    ASSERT_TRUE(original.ReadSectors(sector, 0, 1));
    CNTFSDBR boot;
    ASSERT_TRUE(boot.Assign(sector));
    const int64_t mftSector = boot.GetMftLcn() * boot.GetSectorsPerCluster();
    ASSERT_EQ(velta::test::RunShell("head -c 1024 /dev/urandom | dd of=" + copy + " bs=512 seek=" +
                                    std::to_string(mftSector) + " conv=notrunc status=none"), 0);
    CImageFileDevice damaged(copy.c_str());
    ASSERT_TRUE(damaged.Open());
    MftLocation location;
    ASSERT_TRUE(LocateMft(&damaged, boot, 0, location));
    EXPECT_EQ(location.GetRecordSector(), boot.GetMftMirrLcn() * boot.GetSectorsPerCluster());
    // The mirror's record describes the same table, so the same files are read.
    const std::multiset<int64_t> seen = ReadAll(&damaged);
    for (int64_t n : m_expected) EXPECT_EQ(seen.count(n), 1u) << n;
}

// One unreadable sector loses the record on it, not the 64 records of its chunk; each bad sector is asked for twice
// (the chunk's read, then its own).
TEST_P(MftOnVolume, AnUnreadableSectorLosesOnlyItsRecord) {
    MemoryDevice device(velta::test::ReadFileBytes(m_path));
    CNTFSDBR boot;
    ASSERT_TRUE(boot.Assign(device.Sector(0)));
    const uint64_t mftSector = static_cast<uint64_t>(boot.GetMftLcn()) * boot.GetSectorsPerCluster();
    // The first sector of record 64 and the second of record 70 (where ntfs-3g puts the first user files).
    const std::vector<uint64_t> bad = {mftSector + 128, mftSector + 141};
    for (uint64_t s : bad) device.AddBadSectors(s, 1);
    ASSERT_TRUE(m_expected.count(64) && m_expected.count(70));
    const std::multiset<int64_t> seen = ReadAll(&device);
    EXPECT_EQ(std::set<int64_t>(seen.begin(), seen.end()).size(), seen.size());
    for (int64_t n : m_expected) EXPECT_EQ(seen.count(n), n == 64 || n == 70 ? 0u : 1u) << n;
    EXPECT_EQ(velta::test::MostReadsOf(device, bad), 2u);
}

TEST_P(MftOnVolume, StopsWhenTheCallerSaysSo) {
    CImageFileDevice device(m_path.c_str());
    ASSERT_TRUE(device.Open());
    int64_t chunks = 0;
    const std::multiset<int64_t> seen = ReadAll(&device, &chunks, 1);
    EXPECT_EQ(chunks, 1);
    for (int64_t n : seen) EXPECT_LT(n, 64) << n;  // one chunk holds records 0..63
}

INSTANTIATE_TEST_SUITE_P(Clusters, MftOnVolume, ::testing::Values(512, 4096, 65536),
                         velta::test::ParamName());

// A table whose $MFT record lists two extension records, one of which only the other's runs can place.
TEST(MftReader, AttributeListRunsGatheredOverPassesAndSorted) {
    MemoryDevice device(400);  // 1-sector clusters: record k of an extent at sectors lcn + 2k
    auto listEntry = [](uint32_t type, int64_t startVcn, int64_t record) {
        std::vector<uint8_t> e(32, 0);
        ByteWriter w(e.data(), e.size());
        w.le32(0, type);
        w.le16(4, 32);
        w.le64(8, static_cast<uint64_t>(startVcn));
        w.le64(16, static_cast<uint64_t>(record) | (uint64_t{1} << 48));
        return e;
    };
    auto put = [&](int64_t sector, std::vector<uint8_t> r) { std::memcpy(device.Sector(sector), r.data(), r.size()); };

    RecordBuilder base;
    base.StandardInformation(0x06);
    base.FileName(u"$MFT", 5);
    std::vector<uint8_t> list;
    for (auto e : {listEntry(0x80, 40, 25), listEntry(0x80, 0, 0), listEntry(0x80, 20, 16)}) list.insert(list.end(), e.begin(), e.end());
    base.Resident(0x20, list);
    base.NonResident(0x80, {0x11, 0x28, 0x0A, 0x00}, 0, 39, 0);  // vcn 0..39 at cluster 10: records 0..19
    put(10, base.Finish());

    auto extension = [&](std::vector<uint8_t> pairs, int64_t startVcn, int64_t lastVcn) {
        RecordBuilder b;
        b.NonResident(0x80, pairs, startVcn, lastVcn, 0);
        std::vector<uint8_t> r = b.Finish();
        ByteWriter(r.data(), r.size()).le64(32, uint64_t{1} << 48);  // base record 0
        return r;
    };
    put(10 + 32, extension({0x11, 0x14, 0x64, 0x00}, 40, 59));   // record 16: vcn 40..59 at cluster 100
    put(100 + 10, extension({0x21, 0x14, 0x78, 0x01, 0x00}, 60, 79));  // record 25: vcn 60..79 at cluster 376

    RecordBuilder user;
    user.StandardInformation(0x20);
    user.FileName(u"far.txt", 5);
    put(376 + 4, user.Finish());  // record 32, the third extent's third record

    MftLocation location;
    ASSERT_TRUE(LoadMftLocationAt(&device, 10, 2, 1, 0, location));
    const std::vector<NTFSRun>& runs = location.GetRuns().Runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].vcn, 0);
    EXPECT_EQ(runs[1].vcn, 40);
    EXPECT_EQ(runs[1].lcn, 100);
    EXPECT_EQ(runs[2].vcn, 60);
    EXPECT_EQ(runs[2].lcn, 376);

    std::map<int64_t, int64_t> seen;  // number -> sector
    MftReadHooks hooks;
    hooks.visit = [&](const MftRecordSlot& slot) { seen[slot.number] = slot.sector; };
    ReadMftRecords(&device, location.GetRuns(), 2, 1, 0, hooks);
    ASSERT_EQ(seen.size(), 1u);  // the $MFT itself is a metadata file, the others extension records
    EXPECT_EQ(seen.begin()->first, 32);
    EXPECT_EQ(seen.begin()->second, 380);
}

TEST(MftReader, CorruptRunsNeitherHangNorReadOutsideTheDevice) {
    MemoryDevice device(64);
    NTFSRunList runs;
    runs.Append({-1, 0, INT64_MAX / 2});          // a hole as long as anything
    runs.Append({INT64_MAX / 4, 0, INT64_MAX});    // past any device
    runs.Append({60, 0, 1000000000000});           // runs off the end
    runs.Append({0, 0, -5});
    int reads = 0;
    MftReadHooks hooks;
    hooks.visit = [&](const MftRecordSlot&) { ++reads; };
    ReadMftRecords(&device, runs, 2, 8, 0, hooks);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(ReadMftRecords(&device, runs, 0, 8, 0, hooks), 0);
}
