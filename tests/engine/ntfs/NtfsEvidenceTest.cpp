// The NTFS evidence records: how each is filled from a FILE record, and their saved bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/MemoryStream.h"
#include "RecordBuilder.h"
#include "engine/ntfs/FileRecordView.h"
#include "engine/ntfs/MftLocation.h"
#include "engine/ntfs/NTFSEvidence.h"
#include "storage/device/CImageFileDevice.h"
#include "support/FixtureCache.h"

using velta::test::MemoryStream;
using velta::test::ShortRead;
using velta::test::RecordBuilder;

namespace {

// Builds a raw $MFT record whose one unnamed 0x80 attribute spans VCNs 0 to clusters - 1. The
// clusters argument must equal the sum of the run lengths in pairs, or the VCN range and the runs
// disagree. The size is set to 4096 bytes per cluster, so 16 clusters give 65536 bytes and lead
// the readers to an estimate of 8 sectors per cluster.
std::vector<uint8_t> MftRecord(const std::vector<uint8_t>& pairs, int64_t clusters) {
    RecordBuilder b;
    b.StandardInformation(0x06);
    b.FileName(u"$MFT", 5);
    b.NonResident(0x80, pairs, 0, clusters - 1, static_cast<uint64_t>(clusters) * 4096);
    return b.Finish();
}

}  // namespace

// A record takes two sectors, so the one sector that extends a run is firstSector + 2 *
// recordCount. With 3 records that is 1000 + 6 = 1006, and then 1000 + 8 = 1008. The refused 1007
// must leave the count alone, or 1008 would no longer fit.
TEST(NtfsEvidence, FileRecordRunExtendsByTwoSectors) {
    FileRecordRun run;
    run.firstSector = 1000;
    run.recordCount = 3;
    EXPECT_TRUE(run.TryExtend(1006));
    EXPECT_FALSE(run.TryExtend(1007));
    EXPECT_TRUE(run.TryExtend(1008));
    EXPECT_EQ(run.recordCount, 5);
    MemoryStream s(ShortRead::Fails);
    run.Save(&s);
    // Both fields are saved as 8-byte little-endian numbers, sector first: 0xE8, 3 is 3 * 256 +
    // 232 = 1000.
    EXPECT_EQ(s.Bytes(), (std::vector<uint8_t>{0xE8, 3, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}));
    FileRecordRun back;
    ASSERT_TRUE(back.Load(&s));
    EXPECT_EQ(back.firstSector, 1000);
    EXPECT_EQ(FileRecordRun().firstSector, -1);
}

TEST(NtfsEvidence, MftLocationFromRecordAndSavedBytes) {
    std::vector<uint8_t> r = MftRecord({0x11, 0x10, 0x04, 0x00}, 16);
    const FileRecordView view(r.data(), r.size(), false);
    std::unique_ptr<MftLocation> location = MftLocation::Create(view, 32);
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->GetSectorsPerClusterEstimate(), 8);
    EXPECT_EQ(location->GetClusterOfVcn0(), 4);
    MemoryStream s(ShortRead::Fails);
    location->Save(&s);
    // The layout is the record sector in 8 bytes, one byte of 2, one byte with the cluster
    // estimate of 8, then the run list: a count of 1 followed by LCN 4, length 16 and VCN 0, each
    // in 8 bytes. That makes 8 + 1 + 1 + 8 + 24 = 42 bytes.
    const std::vector<uint8_t> golden = {32, 0, 0, 0, 0, 0, 0, 0, 2, 8, 1, 0, 0, 0, 0, 0, 0, 0,
                                         4,  0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                         0,  0, 0, 0, 0, 0};
    EXPECT_EQ(s.Bytes(), golden);
    MftLocation back;
    ASSERT_TRUE(back.Load(&s));
    EXPECT_EQ(back.GetRecordSector(), 32);
    EXPECT_EQ(back.GetRuns().Count(), 1u);

    // Offsets 8 and 9 are the two single-byte fields after the sector. Load has to check them
    // itself: at offset 9, neither 3 nor 255 is a power of two, so neither can be a cluster size
    // in sectors.
    for (const auto& [at, value] : {std::pair{8, 3}, {9, 3}, {9, 255}}) {
        MemoryStream bad(golden, ShortRead::Fails);
        bad.data[at] = static_cast<char>(value);
        EXPECT_FALSE(MftLocation().Load(&bad)) << at << "=" << value;
    }

    // The pairs start with a hole of 16 clusters (0x01, 0x10), followed by 16 clusters at LCN
    // 0x20. VCN 0 therefore has no cluster on disk, which is why Create gives null although the
    // runs decode.
    std::vector<uint8_t> sparse = MftRecord({0x01, 0x10, 0x11, 0x10, 0x20, 0x00}, 32);
    const FileRecordView sparseView(sparse.data(), sparse.size(), false);
    EXPECT_EQ(MftLocation::Create(sparseView, 32), nullptr);
    MftLocation filled;
    EXPECT_TRUE(filled.FillFromBuffer(sparse.data(), sparse.size(), 32));  // filled, but not a usable map
}

TEST(NtfsEvidence, DataAndSizeEvidence) {
    std::vector<uint8_t> r = MftRecord({0x11, 0x10, 0x04, 0x00}, 16);
    const FileRecordView view(r.data(), r.size(), false);
    std::unique_ptr<NTFSDataEvidence> data = NTFSDataEvidence::Create(view, 40);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetSectorsPerClusterEstimate(), 8);
    NTFSDataSizeEvidence size;
    ASSERT_TRUE(size.LoadFromRecord(view, 40));
    EXPECT_EQ(size.GetDataSize(), 16 * 4096);

    // A record with a name but no 0x80 attribute gives neither kind of evidence: Create reports
    // that with null, LoadFromRecord with false.
    RecordBuilder empty;
    empty.FileName(u"nothing", 5);
    std::vector<uint8_t> e = empty.Finish();
    const FileRecordView emptyView(e.data(), e.size(), false);
    EXPECT_EQ(NTFSDataEvidence::Create(emptyView, 40), nullptr);
    EXPECT_FALSE(NTFSDataSizeEvidence().LoadFromRecord(emptyView, 40));
}

TEST(NtfsEvidence, FolderEvidenceOnRealFolders) {
    std::string why;
    const std::string path = velta::test::CachedFixture("make-ntfs-volume.sh", "4096", "ntfs-4096.img", why);
    if (path.empty()) GTEST_SKIP() << why;
    CImageFileDevice device(path.c_str());
    ASSERT_TRUE(device.Open());
    // Records 5 (the root) and 70 ("many": the script creates it after the six records of docs/) both have an
    // index allocation; only the second is evidence of a folder.
    uint8_t boot[512];
    ASSERT_TRUE(device.ReadSectors(boot, 0, 1));
    // In this image the MFT starts at cluster 4 with 8 sectors per cluster, and the volume starts
    // at sector 0. Record n is then read at 32 + 2 * n, so record 70 is at sector 172 and record 5
    // at 42. This holds while the first MFT run reaches past record 70.
    const int64_t mftSector = 4 * 8;
    for (const auto& [number, ok] : {std::pair{int64_t{70}, true}, {int64_t{5}, false}}) {
        std::vector<uint8_t> r(1024);
        ASSERT_TRUE(device.ReadSectors(r.data(), static_cast<uint64_t>(mftSector + 2 * number), 2));
        const FileRecordView view(r.data(), r.size(), false);
        ASSERT_TRUE(view.IsValid());
        NTFSFolderEvidence folder;
        EXPECT_EQ(folder.LoadFromFolderRecord(view, mftSector + 2 * number), ok) << number;
        if (ok) {
            EXPECT_EQ(folder.GetDirectoryRecordNumber(), number);
            EXPECT_EQ(folder.GetSectorsPerClusterEstimate(), 8);
            EXPECT_NE(folder.VcnToLcn(0), -1);
        }
    }
}
