// Boot sector, mapping pairs, fix-ups, attribute walks and index buffers over hand-built bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/MemoryStream.h"
#include "RecordBuilder.h"
#include "engine/ntfs/CNTFSDBR.h"
#include "engine/ntfs/FileRecordView.h"
#include "engine/ntfs/IndexBuffers.h"
#include "engine/ntfs/MultiRecordFile.h"
#include "engine/ntfs/NTFSRunList.h"
#include "engine/ntfs/NtfsAttributes.h"
#include "engine/ntfs/NtfsFixup.h"

using velta::ByteWriter;
using velta::test::MemoryStream;
using velta::test::ShortRead;
using velta::test::RecordBuilder;

namespace {

// The valid sector that the tests start from. Bytes not written here stay zero, and some must: the
// table shows that a nonzero byte 14, 23 or 32 is refused. The size byte 0xF6 is -10 as a signed
// value, meaning records of 2^10 = 1024 bytes.
std::vector<uint8_t> BootSector() {
    std::vector<uint8_t> s(512, 0);
    ByteWriter w(s.data(), s.size());
    w.bytes(3, "NTFS    ", 8);
    w.le16(11, 512);
    w.u8(13, 8);
    w.u8(21, 0xF8);
    w.le64(40, 131071);
    w.le64(48, 4);
    w.le64(56, 8191);
    w.u8(64, 0xF6);
    w.le64(72, 0x0123456789ABCDEFull);
    w.u8(510, 0x55);
    w.u8(511, 0xAA);
    return s;
}

// One change to the valid sector: bytes are written over it at offset, and an empty vector leaves
// it as it is. The text in what also becomes the test's name, so two cases must still differ once
// their punctuation is replaced.
struct BootCase {
    const char* what;
    size_t offset;
    std::vector<uint8_t> bytes;
    bool valid;
};

class BootSectorCheck : public ::testing::TestWithParam<BootCase> {};

// The caller's buffer sits at the very end of its allocation, so any read past it trips the address checker.
struct TailBuffer {
    // Copies what fits of bytes into an allocation of exactly length bytes. If length is greater
    // than the source, the rest is left uninitialised, so callers pass a length no longer than
    // their data.
    explicit TailBuffer(const std::vector<uint8_t>& bytes, size_t length)
        : storage(new uint8_t[length]), data(storage.get()), size(length) {
        std::memcpy(data, bytes.data(), std::min(length, bytes.size()));
    }
    // Must stay declared before data: members are initialised in declaration order, and data takes
    // its pointer from storage.
    std::unique_ptr<uint8_t[]> storage;
    uint8_t* data;
    size_t size;
};

}  // namespace

TEST_P(BootSectorCheck, Table) {
    std::vector<uint8_t> s = BootSector();
    // The guard keeps memcpy from being given the pointer of an empty vector, which may be null.
    if (!GetParam().bytes.empty()) std::memcpy(s.data() + GetParam().offset, GetParam().bytes.data(), GetParam().bytes.size());
    EXPECT_EQ(CNTFSDBR::IsValidSector(s.data()), GetParam().valid);
    CNTFSDBR dbr;
    // Assign must agree with the static check, and after a refusal the object must report 0
    // sectors per cluster instead of a value from the refused sector.
    EXPECT_EQ(dbr.Assign(s.data()), GetParam().valid);
    EXPECT_EQ(dbr.GetSectorsPerCluster(), GetParam().valid ? s[13] : 0);
}

// Sectors per cluster must be a power of two, with 128 accepted and 0 and 3 refused. The bytes {0,
// 4} at offset 11 are little-endian 0x0400, a sector size of 1024. The lower-case case replaces
// the four letters and keeps the four padding spaces.
INSTANTIATE_TEST_SUITE_P(
    Ntfs, BootSectorCheck,
    ::testing::Values(BootCase{"as made", 0, {}, true}, BootCase{"oem in lower case", 3, {'n', 't', 'f', 's'}, true},
                      BootCase{"media byte free", 21, {0x12}, true}, BootCase{"oem differs", 3, {'N', 'T', 'F', 'X'}, false},
                      BootCase{"3 sectors per cluster", 13, {3}, false}, BootCase{"128 sectors per cluster", 13, {128}, true},
                      BootCase{"0 sectors per cluster", 13, {0}, false}, BootCase{"1024-byte sectors", 11, {0, 4}, false},
                      BootCase{"reserved sectors", 14, {1}, false}, BootCase{"byte 32 set", 32, {1}, false},
                      BootCase{"byte 23 set", 23, {1}, false}, BootCase{"no 55AA", 510, {0x55, 0xAB}, false}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "1024-byte sectors" becomes
        // "1024_byte_sectors". The cast is needed because isalnum is undefined for negative char
        // values.
        std::string n = info.param.what;
        for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return n;
    });

// The size byte is signed. A positive value counts clusters: 1 * 8 * 512 = 4096. A negative one is
// a power of two: 0xF8 is -8, giving 2^8 = 256. Zero falls back to 1024. Powers too large to hold,
// such as -32 for 0xE0, give 0.
TEST(NtfsBootSector, RecordSizeByte) {
    struct Case {
        uint8_t sizeByte, spc;
        uint32_t bytes;
        bool usable;
    };
    for (const Case c : {Case{0xF6, 8, 1024, true}, Case{0x01, 8, 4096, true}, Case{0x00, 8, 1024, true},
                         Case{0x02, 1, 1024, true}, Case{0xF8, 8, 256, false}, Case{0xE0, 8, 0, false},
                         Case{0x80, 8, 0, false}, Case{0x01, 128, 65536, false}, Case{0xF1, 8, 32768, false}}) {
        std::vector<uint8_t> s = BootSector();
        s[64] = c.sizeByte;
        s[13] = c.spc;
        CNTFSDBR dbr;
        // An odd record size does not make the boot sector invalid. Callers must ask
        // HasUsableFileRecordSize before using the size, since 256, 32768 and 65536 are reported
        // as computed yet refused there.
        ASSERT_TRUE(dbr.Assign(s.data()));
        EXPECT_EQ(dbr.GetFileRecordSize(), c.bytes) << int(c.sizeByte);
        EXPECT_EQ(dbr.HasUsableFileRecordSize(), c.usable) << int(c.sizeByte);
    }
    CNTFSDBR dbr;
    // The temporary vector is destroyed at the end of this statement, so the getters below must
    // not depend on the caller's buffer.
    dbr.Assign(BootSector().data());
    EXPECT_EQ(dbr.GetSerialNumber(), 0x0123456789ABCDEFull);
    EXPECT_EQ(dbr.GetMftLcn(), 4);
    EXPECT_EQ(dbr.GetMftMirrLcn(), 8191);
    EXPECT_EQ(dbr.GetTotalSectors(), 131071u);
}

TEST(NtfsMappingPairs, DecodesRelativeSignedOffsetsAndSparseRuns) {
    // The low half of each header byte is the size of the length field, the high half that of the
    // offset field. 0x11 gives length 0x30 at LCN 0x60. 0x21 gives length 0x10 and offset 0x0100,
    // counted from the previous run: 0x60 + 0x100 = 0x160.
    const uint8_t pairs[] = {0x11, 0x30, 0x60, 0x21, 0x10, 0x00, 0x01, 0x00};
    ASSERT_TRUE(ValidateMappingPairs(pairs, sizeof pairs));
    NTFSRunList runs;
    ASSERT_TRUE(runs.AddRuns(pairs, sizeof pairs, 0));
    ASSERT_EQ(runs.Count(), 2u);
    EXPECT_EQ(runs.Runs()[0].lcn, 0x60);
    EXPECT_EQ(runs.Runs()[0].length, 0x30);
    EXPECT_EQ(runs.Runs()[1].lcn, 0x160);
    EXPECT_EQ(runs.Runs()[1].vcn, 0x30);
    EXPECT_EQ(SumMappingPairLengths(pairs, sizeof pairs), 0x40);

    // Offsets are sign-extended from their own width, so the three bytes 00 00 80 mean -8388608
    // and not +8388608. The last argument of AddRuns is the first VCN: starting from 5, a run of
    // one cluster puts the next run at VCN 6.
    const uint8_t negative[] = {0x31, 0x01, 0x00, 0x00, 0x10, 0x31, 0x02, 0x00, 0x00, 0x80, 0x00};
    NTFSRunList back;
    ASSERT_TRUE(back.AddRuns(negative, sizeof negative, 5));
    EXPECT_EQ(back.Runs()[0].lcn, 0x100000);
    EXPECT_EQ(back.Runs()[1].lcn, 0x100000 - 8388608);
    EXPECT_EQ(back.Runs()[1].vcn, 6);

    // Header 0x01 has no offset field, which marks a hole. The VCNs are 0 to 3 at LCN 0x20, 4 to
    // 11 in the hole, and 12 to 13 at LCN 0x30, so the total of 14 includes the 8 clusters of the
    // hole.
    const uint8_t sparse[] = {0x11, 0x04, 0x20, 0x01, 0x08, 0x11, 0x02, 0x10, 0x00};
    NTFSRunList holes;
    ASSERT_TRUE(holes.AddRuns(sparse, sizeof sparse, 0));
    ASSERT_EQ(holes.Count(), 3u);
    EXPECT_EQ(holes.Runs()[1].lcn, -1);
    EXPECT_EQ(holes.Runs()[2].lcn, 0x30);  // the hole left the running cluster alone
    EXPECT_EQ(holes.GetTotalClusters(), 14);
    EXPECT_EQ(holes.VcnToLcn(5), -1);  // inside the hole
    EXPECT_EQ(holes.VcnToLcn(13), 0x31);
    EXPECT_EQ(holes.LcnToVcn(0x30), 12);
    EXPECT_EQ(holes.LcnToVcn(0x21), 1);
    EXPECT_FALSE(holes.ContainsLcn(0));  // the hole covers no clusters
    // VCNs 0 to 13 are mapped, so 14 is the first one past the end. It gives the same -1 as a
    // hole, and a caller cannot tell the two apart by this result.
    EXPECT_EQ(holes.VcnToLcn(14), -1);
    EXPECT_EQ(NTFSRunList().VcnToLcn(0), -1);
}

TEST(NtfsMappingPairs, ValidationTable) {
    struct Case {
        std::vector<uint8_t> bytes;
        int length;
        bool valid;
    };
    // The length is the number of bytes that may be read, and the zero terminator must lie within
    // it. A lone terminator is valid and describes no runs, while a length of 0 fails even though
    // the vector holds a byte.
    for (const Case& c : {Case{{0x00}, 1, true}, Case{{0x11, 0x30, 0x60, 0x00}, 4, true},
                          Case{{0x11, 0x30, 0x60, 0x00}, 3, false},   // terminator exactly at the length
                          Case{{0x81, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}, 11, false},  // offset size 8
                          Case{{0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}, 11, false},     // length size 9
                          Case{{0x11, 0x30}, 2, false}, Case{{0x11}, 0, false}}) {
        EXPECT_EQ(ValidateMappingPairs(c.bytes.data(), c.length), c.valid) << int(c.bytes[0]) << "/" << c.length;
    }
    NTFSRunList runs;
    const uint8_t bad[] = {0x11, 0x30, 0x60, 0x00};
    EXPECT_FALSE(runs.AddRuns(bad, 3, 0));
    // A refused list must add no runs, not even the one that decoded before the terminator was
    // missed.
    EXPECT_TRUE(runs.IsEmpty());
}

TEST(NtfsRunList, SavedFormIsCountThenLcnLengthVcn) {
    NTFSRunList runs;
    // The initialiser order is LCN, VCN, length, while the saved order is LCN, length, VCN.
    // Swapping the fields in either place would change the meaning of the saved bytes.
    runs.Append({0x60, 0, 0x30});
    runs.Append({-1, 0x30, 2});
    MemoryStream s(ShortRead::Fails);
    ASSERT_TRUE(runs.Save(&s));
    // 8 bytes of count plus two runs of three 8-byte numbers.
    ASSERT_EQ(s.data.size(), 8u + 48);
    const std::vector<uint8_t> head = {2, 0, 0, 0, 0, 0, 0, 0, 0x60, 0, 0, 0, 0, 0, 0, 0, 0x30, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(s.data.begin(), s.data.begin() + 24), head);
    // Byte 32 is 8 + 24, the first byte of the second run's LCN; -1 is saved as eight bytes of
    // 0xFF.
    EXPECT_EQ(s.Bytes()[32], 0xFF);  // the sparse mark
    NTFSRunList back;
    ASSERT_TRUE(back.Load(&s));
    ASSERT_EQ(back.Count(), 2u);
    EXPECT_EQ(back.Runs()[1].lcn, -1);
    EXPECT_EQ(back.Runs()[1].vcn, 0x30);

    // One byte is missing from the last VCN. The list still holds two runs from the load before,
    // so a failed load must clear it and not leave old or partial runs behind.
    MemoryStream truncated(s.data.substr(0, s.data.size() - 1), ShortRead::Fails);
    EXPECT_FALSE(back.Load(&truncated));
    EXPECT_TRUE(back.IsEmpty());
    MemoryStream huge(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, ShortRead::Fails);
    EXPECT_FALSE(back.Load(&huge));  // a count the stream cannot back ends at its end
}

// The sector is found by turning the record number into a sector offset in the file, that into a
// VCN, and the VCN into an LCN. Record 16 is 32 sectors in, which is VCN 4, the first cluster of
// the second run: 100 * 8 = 800. Record 24 needs VCN 6, but the map ends at 5.
TEST(NtfsRunList, RecordNumberToSectorAcrossRuns) {
    NTFSRunList mft;
    mft.Append({4, 0, 4});      // records 0..15 at 4 KiB clusters
    mft.Append({100, 4, 2});
    EXPECT_EQ(RecordNumberToSector(0, 8, 0, mft, 2), 32);
    EXPECT_EQ(RecordNumberToSector(5, 8, 2048, mft, 2), 2048 + 32 + 10);
    EXPECT_EQ(RecordNumberToSector(16, 8, 0, mft, 2), 800);
    EXPECT_EQ(RecordNumberToSector(24, 8, 0, mft, 2), -1);
    // Multiplying this number by the sectors per record would overflow 64 bits, so it has to be
    // refused and not wrap to a sector that looks valid.
    EXPECT_EQ(RecordNumberToSector(INT64_MAX, 8, 0, mft, 2), -1);
}

TEST(NtfsFileRecord, UpdateSequenceOffsetBounds) {
    // The offset of the update sequence may be 42 to 256, both included. The sequence itself is
    // not moved, so it is the header check alone that is exercised here.
    for (const auto& [offset, valid] : {std::pair{41, false}, {42, true}, {256, true}, {257, false}}) {
        std::vector<uint8_t> r = RecordBuilder().Finish();
        ByteWriter(r.data(), r.size()).le16(4, static_cast<uint16_t>(offset));
        EXPECT_EQ(CheckFileRecordHeader(r.data(), r.size()), valid) << offset;
    }
    std::vector<uint8_t> r = RecordBuilder().Finish();
    // The count includes the sequence number itself, one more than the number of sectors: a
    // 1024-byte record needs 3, and 4 would mean 1536 bytes.
    ByteWriter(r.data(), r.size()).le16(6, 4);  // three sectors in a 1024-byte record
    EXPECT_FALSE(CheckFileRecordHeader(r.data(), r.size()));
    ByteWriter(r.data(), r.size()).le16(6, 17);
    EXPECT_FALSE(CheckFileRecordHeader(r.data(), 16384));
}

TEST(NtfsFileRecord, FixupRoundTripAndTornSector) {
    RecordBuilder b;
    b.StandardInformation(0x20);
    b.FileName(u"name.txt", 5);
    // Taken before Finish, because Finish puts the sequence number over the last two bytes of each
    // sector. These are the bytes that ApplyFixup has to bring back.
    std::vector<uint8_t> plain = b.Bytes();
    std::vector<uint8_t> r = b.Finish(0x0707);
    const std::vector<uint8_t> onDisk = r;
    ASSERT_TRUE(IsValidFileRecord(r.data(), r.size()));
    EXPECT_EQ(r, onDisk);  // the check gives the buffer back as it was
    ASSERT_TRUE(ApplyFixup(r.data(), r.size()));
    EXPECT_EQ(r[510], plain[510]);
    UndoFixup(r.data(), r.size());
    EXPECT_EQ(r, onDisk);

    // Offset 1022 is the low byte of the second sector's tail, which should repeat 0x07. With a
    // mismatch the fix-up is refused, but the record still counts as valid and the view reads it
    // unfixed. The name lies in the first sector and stays readable.
    r[1022] = 0x99;  // a torn second sector
    EXPECT_FALSE(VerifyUpdateSequence(r.data(), r.size()));
    EXPECT_FALSE(ApplyFixup(r.data(), r.size()));
    EXPECT_TRUE(IsValidFileRecord(r.data(), r.size()));
    const FileRecordView view(r.data(), r.size(), false);
    ASSERT_TRUE(view.IsValid());
    EXPECT_FALSE(view.IsFixedUp());
    EXPECT_EQ(view.Find(0x30, 0).FileName(), u"name.txt");
}

TEST(NtfsFileRecord, NamesAndStaleAttributes) {
    // A colon in a file name makes the whole record invalid, not just the attribute.
    RecordBuilder colon;
    colon.FileName(u"a:b", 5);
    std::vector<uint8_t> r = colon.Finish();
    EXPECT_FALSE(IsValidFileRecord(r.data(), r.size()));

    RecordBuilder b;
    b.FileName(u"kept", 5);
    const size_t afterEnd = b.FileName(u"stale", 5);
    r = b.Finish();
    // FileName returned the offset of the second attribute, and the end mark goes over its type
    // field. The bytes of "stale" remain in the record, but both the count and the search must
    // stop at the mark.
    ByteWriter(r.data(), r.size()).le32(afterEnd, 0xFFFFFFFF);  // end the list before the second name
    ASSERT_TRUE(IsValidFileRecord(r.data(), r.size()));
    EXPECT_EQ(CountAttributes(r.data(), r.size(), 0x30), 1);
    EXPECT_FALSE(FindAttribute(r.data(), r.size(), 0x30, 1));

    // A name longer than its attribute makes the attribute, and so the record, invalid.
    RecordBuilder longName;
    const size_t at = longName.FileName(u"abc", 5);
    r = longName.Finish();
    // The name length is at byte 64 of the file name value, which starts 24 bytes into the
    // attribute: 24 + 64 = 88. A length of 200 characters needs 400 bytes, far more than the
    // attribute has.
    r[at + 88] = 200;
    EXPECT_FALSE(IsValidFileRecord(r.data(), r.size()));
}

TEST(NtfsFileRecord, AttributeWalkStaysInsideShortBuffers) {
    RecordBuilder b;
    b.StandardInformation(0x06);
    b.FileName(u"$MFT", 5);
    b.NonResident(0x80, {0x11, 0x10, 0x04, 0x00}, 0, 15, 16 * 4096);
    std::vector<uint8_t> r = b.Finish();
    // The cuts fall inside the record header, inside attributes and at the sector edge. The
    // results are ignored on purpose, since the test is that no call reads beyond t.size.
    for (size_t length : {16u, 56u, 100u, 200u, 300u, 512u}) {
        TailBuffer t(r, length);
        IsValidFileRecord(t.data, t.size);
        CountAttributes(t.data, t.size, 0x80);
        const FileRecordView view(t.data, t.size, true);
        GetSystemFileIndex(view);
        NTFSRunList runs;
        CollectDataRuns(t.data, t.size, runs, true, nullptr);
    }
    const FileRecordView view(r.data(), r.size(), false);
    EXPECT_EQ(GetSystemFileIndex(view), 0);
    EXPECT_TRUE(IsSystemFile(view));
    NTFSRunList runs;
    int64_t size = 0;
    ASSERT_TRUE(CollectDataRuns(view.Data(), view.Length(), runs, true, &size));
    EXPECT_EQ(size, 16 * 4096);
    uint8_t estimate = 0;
    // The estimate is size over clusters over 512: 65536 / 16 = 4096 bytes, which is 8 sectors.
    ASSERT_TRUE(EstimateSectorsPerClusterFromData(view.Data(), view.Length(), estimate));
    EXPECT_EQ(estimate, 8);
}

// Zero stands for "no estimate". Rounding up stops at 128, the largest cluster size used here, so
// 129 gives 0 and not 256. A cluster count of 0 must be caught before the division, and a huge
// size in one cluster exceeds the limit.
TEST(NtfsFileRecord, ClusterEstimates) {
    EXPECT_EQ(RoundUpToPowerOfTwo(129), 0);
    EXPECT_EQ(RoundUpToPowerOfTwo(128), 128);
    EXPECT_EQ(RoundUpToPowerOfTwo(3), 4);
    EXPECT_EQ(RoundUpToPowerOfTwo(0), 0);
    EXPECT_EQ(EstimateSectorsPerCluster(4096, 1), 8);
    EXPECT_EQ(EstimateSectorsPerCluster(4096, 0), 0);
    EXPECT_EQ(EstimateSectorsPerCluster(INT64_MAX, 1), 0);
}

TEST(NtfsFileRecord, LengthCheckRejectsDisagreeingVcnRange) {
    RecordBuilder b;
    // The runs add up to 16 clusters, but VCNs 0 to 20 are 21. The fourth argument of
    // CollectDataRuns turns this comparison on, and with false the same runs are accepted. The
    // list is used for both calls, so a count of 1 also shows that the refused call left nothing
    // in it.
    b.NonResident(0x80, {0x11, 0x10, 0x04, 0x00}, 0, 20, 16 * 4096);  // 16 clusters, VCNs 0..20
    std::vector<uint8_t> r = b.Finish();
    NTFSRunList runs;
    EXPECT_FALSE(CollectDataRuns(r.data(), r.size(), runs, true, nullptr));
    EXPECT_TRUE(CollectDataRuns(r.data(), r.size(), runs, false, nullptr));
    EXPECT_EQ(runs.Count(), 1u);
}

TEST(NtfsVolumeLabel, BoundsAndConversion) {
    RecordBuilder b;
    b.StandardInformation(0x06);
    b.FileName(u"$Volume", 5);
    // The label holds an accented letter, which becomes two UTF-8 bytes, and an unpaired
    // surrogate, which has no valid UTF-8 form and is replaced by an underscore.
    const std::u16string label = u"Caf\u00e9 \xD800x";
    std::vector<uint8_t> value;
    for (char16_t c : label) value.push_back(static_cast<uint8_t>(c)), value.push_back(static_cast<uint8_t>(c >> 8));
    b.Resident(0x60, value);
    std::vector<uint8_t> r = b.Finish();
    std::string out;
    // ReadVolumeLabel takes no length, so the caller must pass a buffer that holds a whole file
    // record.
    ASSERT_TRUE(ReadVolumeLabel(r.data(), out));
    EXPECT_EQ(out, "Caf\xC3\xA9 _x");

    // The same label attribute under another file name must be refused: the record has to be named
    // $Volume as well as carry type 0x60.
    RecordBuilder notVolume;
    notVolume.StandardInformation(0x06);
    notVolume.FileName(u"$Boot", 5);
    notVolume.Resident(0x60, value);
    r = notVolume.Finish();
    EXPECT_FALSE(ReadVolumeLabel(r.data(), out));
}

TEST(NtfsIndex, IndxHeaderAndEntries) {
    std::vector<uint8_t> b(4096, 0);
    ByteWriter w(b.data(), b.size());
    w.le32(0, 0x58444E49);
    w.le16(4, 40);
    w.le16(6, 9);
    // Offsets in the index header count from byte 24, so 24 + 40 = 64 and the used part ends at 24
    // + 300 = 324. That covers two entries at 64 and 160 and the end entry at 256.
    w.le32(24, 40);    // entries at 64
    w.le32(28, 300);   // in use
    w.le32(32, 4056);  // allocated: (4056 + 40) >> 9 = 8, plus 1
    // Each entry holds its length at +8 and a file name value at +16, which starts with the parent
    // record. The name length is at +80, and five characters from +82 end at 92, rounded up to the
    // entry length of 96.
    for (size_t e = 64; e < 64 + 2 * 96; e += 96) {
        w.le16(e + 8, 96);
        w.le32(e + 16, 70);
        w.le64(e + 56, 4096);
        w.le64(e + 64, 100);
        w.u8(e + 80, 5);
    }
    // The closing entry has no name: it is 16 bytes long and flag 2 marks it as the last.
    w.le16(64 + 192 + 8, 16);
    w.le16(64 + 192 + 12, 2);
    // All eight sector ends must repeat the sequence number stored at offset 40. The saved
    // originals take bytes 42 to 57, so they end before the first entry at 64.
    for (int i = 0; i < 8; ++i) w.le16(i * 512 + 510, 0x0303);
    w.le16(40, 0x0303);
    EXPECT_TRUE(CheckIndxBuffer(b.data(), b.size()));
    EXPECT_TRUE(ValidateIndxBuffer(b.data(), b.size()));
    EXPECT_EQ(GetIndxFirstParent(b.data(), b.size()), 70);

    std::vector<uint8_t> c = b;
    ByteWriter(c.data(), c.size()).le16(6, 8);
    EXPECT_FALSE(CheckIndxBuffer(c.data(), c.size()));
    c = b;
    // All entries of one index buffer belong to one folder, so a second parent number shows a
    // buffer of mixed or damaged content.
    ByteWriter(c.data(), c.size()).le32(64 + 96 + 16, 71);  // a second parent
    EXPECT_FALSE(ValidateIndxBuffer(c.data(), c.size()));
    c = b;
    c[2048 + 510] = 0;  // torn
    EXPECT_FALSE(ValidateIndxBuffer(c.data(), c.size()));
    c = b;
    ByteWriter(c.data(), c.size()).le32(24, 4000);  // entries past the buffer: never read
    ByteWriter(c.data(), c.size()).le32(32, 0);
    ByteWriter(c.data(), c.size()).le32(28, 0);
    // An entry at 24 + 4000 = 4024 has just 72 bytes left, so its name length at +80 would lie
    // beyond the allocation. The tail buffer turns such a read into a test failure.
    TailBuffer tail(c, 4096);
    CheckIndxEntries(tail.data, tail.size);
    EXPECT_EQ(GetIndxFirstParent(tail.data, tail.size), -1);
}

TEST(NtfsIndex, IndexRootParent) {
    // Builds an index root with one 96-byte entry per parent and a 16-byte end entry. The first
    // entry is at 16 + 16 = 32, and with two parents the used size is 16 + 192 + 16 = 224. The
    // record is returned with the fix-up applied, because the attribute is read from it directly.
    auto root = [](std::vector<int64_t> parents) {
        std::vector<uint8_t> v(32 + 96 * parents.size() + 16, 0);
        ByteWriter w(v.data(), v.size());
        w.le32(16, 16);  // entries offset from 16
        w.le32(20, static_cast<uint32_t>(16 + 96 * parents.size() + 16));
        size_t e = 32;
        for (int64_t p : parents) {
            w.le16(e + 8, 96);
            w.le64(e + 16, static_cast<uint64_t>(p));
            w.u8(e + 80, 3);
            e += 96;
        }
        w.le16(e + 8, 16);
        w.le16(e + 12, 2);
        RecordBuilder b(1024, 3);
        const size_t at = b.Resident(0x90, v);
        std::vector<uint8_t> r = b.Finish();
        ApplyFixup(r.data(), r.size());
        return std::pair{r, at};
    };
    // A parent is reported when all the entries agree on it. Entries that disagree, or a root with
    // just the end entry, give -1.
    for (const auto& [parents, expected] : {std::pair{std::vector<int64_t>{70, 70}, int64_t{70}},
                                            {std::vector<int64_t>{70, 71}, int64_t{-1}},
                                            {std::vector<int64_t>{}, int64_t{-1}}}) {
        auto [r, at] = root(parents);
        EXPECT_EQ(GetIndexRootParent(FindAttribute(r.data(), r.size(), 0x90, 0)), expected);
    }
}

TEST(NtfsLogPage, RcrdCheck) {
    std::vector<uint8_t> p(4096, 0);
    ByteWriter w(p.data(), p.size());
    w.le32(0, 0x44524352);
    w.le16(4, 40);
    w.le16(6, 9);
    w.le16(40, 0x0505);
    // A count of 9 means eight sectors, and each must end with the number stored at offset 40.
    // Damaging just the last one, as below, is enough to have the page refused.
    for (int i = 0; i < 8; ++i) w.le16(i * 512 + 510, 0x0505);
    EXPECT_TRUE(CheckRcrdPage(p.data(), p.size()));
    p[7 * 512 + 510] = 0;
    EXPECT_FALSE(CheckRcrdPage(p.data(), p.size()));
    EXPECT_FALSE(CheckRcrdPage(p.data(), 1024));
}

TEST(NtfsClusters, IsClusterStart) {
    // The arguments are the sector, the LCN, the volume start and the sectors per cluster. Cluster
    // 10 starts at 2048 + 10 * 8 = 2128. One sector on is inside it, and eight on is the start of
    // cluster 11, so both fail. A cluster size of 0 gives false.
    EXPECT_TRUE(IsClusterStart(2048 + 80, 10, 2048, 8));
    EXPECT_FALSE(IsClusterStart(2048 + 81, 10, 2048, 8));
    EXPECT_FALSE(IsClusterStart(2048 + 88, 10, 2048, 8));
    EXPECT_FALSE(IsClusterStart(100, 0, 0, 0));
}
