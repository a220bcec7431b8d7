// The searcher, candidate and disk-partition sections: exact streams, round trips, damaged sections, and deep
// scans of damaged disks saved by the probe and restored in a new process.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/MemoryStream.h"
#include "engine/ext2/CEXT2SearchController.h"
#include "engine/ext2/CExt2SearchedPartitionInfo.h"
#include "engine/fat/CFATSearchController.h"
#include "engine/fat/CFATSearchedPartitionInfo.h"
#include "engine/ntfs/CNTFSSearchController.h"
#include "engine/ntfs/CSearchedNTFSPartitionInfo.h"
#include "engine/scanstate/CRSData.h"
#include "engine/scanstate/ScanStateSections.h"
#include "engine/scanstate/searchers/SearchStateSections.h"
#include "raw/CRAWSearchController.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "support/FixtureCache.h"
#include "support/ByteBuilders.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"

using velta::test::Hex;
using velta::test::MemoryStream;
using velta::test::RunShell;

namespace {

using velta::test::Le32;
using velta::test::Le64;
// Copies the double's bytes as they lie in memory, so the result agrees with Le32 and Le64 only on
// a little-endian host.
std::string F64(double v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

// Owns the searchers of one list. The destructor also runs when an ASSERT leaves the test early,
// so a failed check does not add a leak report of its own.
struct Controllers {
    ~Controllers() { DeleteOwnedListObjects(list); }
    SearchControllerList list;
};
// The same ownership for candidates: whatever is still in the list at the end of the scope is
// deleted, so a test must not delete entries itself.
struct Candidates {
    ~Candidates() { DeleteOwnedListObjects(list); }
    CandidateList list;
};

// Gives the base fields fixed values, nearly all different, so that two fields swapped in the
// stream show up in the byte comparison. The caller owns the result. BaseBytes repeats these
// values and must change with them.
CSearchedPartitionInfo* Base(int64_t start) {
    auto* c = new CSearchedPartitionInfo;
    c->fileSystemType = 1;
    c->sectorsPerCluster = 4;
    c->cluster0Sector = start + 100;
    c->startSector = start;
    c->matchedFiles = 12;
    c->matchedFolders = 3;
    c->identityTag = 9;
    c->totalSectors = 32768;
    c->searcherScore = 250;
    c->rankScore = 0.5;
    c->chosen = 1;
    return c;
}

// The 72 base bytes of Base(start), field by field.
std::string BaseBytes(int64_t start) {
    // Fields are packed without padding: 4+4+8+8+8+8+4+8+8+8+4 = 72 bytes. The cluster 0 sector
    // comes before the start sector, so Base(2048) stores 2148 and then 2048.
    return Le32(1) + Le32(4) + Le64(start + 100) + Le64(start) + Le64(12) + Le64(3) + Le32(9) + Le64(32768) + Le64(250) +
           F64(0.5) + Le32(1);
}

// Pins the exact bytes: a 64-bit count, then for each searcher a 32-bit type followed by its own
// data. Four fresh searchers take 8 + 20 + 12 + 4 + 4 = 48 bytes.
TEST(ControllerListSection, FreshSearchersStreamTheirTypesAndEvidence) {
    Controllers c;
    c.list = {new CNTFSSearchController, new CFATSearchController, new CRAWSearchController, new CEXT2SearchController};
    MemoryStream s;
    ASSERT_TRUE(SaveControllerList(c.list, &s));
    // NTFS: two empty u64 lists; FAT: two empty u32 lists; RAW and Ext2 store nothing of their own.
    EXPECT_EQ(Hex(s.data), Hex(Le64(4) + Le32(0) + Le64(0) + Le64(0) + Le32(1) + Le32(0) + Le32(0) + Le32(2) + Le32(3)));

    Controllers back;
    MemoryStream in(s.data);
    ASSERT_TRUE(LoadControllerList(back.list, &in));
    ASSERT_EQ(back.list.size(), 4u);
    const int types[] = {kSearcherNTFS, kSearcherFAT, kSearcherRAW, kSearcherExt2};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(back.list[i]->GetType(), types[i]);
    // The types alone would match even if the loader left bytes unread at the end, so the position
    // has to reach the end of the stream.
    EXPECT_EQ(in.position, in.data.size());
}

TEST(ControllerListSection, AnUnknownTypeFreesWhatWasLoaded) {
    // The count is 3 and the types are 3, 2 and 4. The first two are known, so two searchers exist
    // when type 4 is refused. The extra 3 behind it means the refusal cannot come from running out
    // of bytes.
    MemoryStream s(Le64(3) + Le32(3) + Le32(2) + Le32(4) + Le32(3));
    Controllers back;
    // An entry from before the load has to go as well, so a failed load leaves an empty list and
    // not the old one.
    back.list.push_back(new CRAWSearchController);
    EXPECT_FALSE(LoadControllerList(back.list, &s));
    EXPECT_TRUE(back.list.empty());
}

TEST(PartitionInfoSection, BaseRecordStreamAndEveryKindRoundTrips) {
    Candidates c;
    c.list = {Base(2048)};
    MemoryStream s;
    ASSERT_TRUE(SavePartitionInfoList(&s, c.list));
    // One base record is the 8-byte count, the kind 3 and the 72 base bytes, 84 in all.
    EXPECT_EQ(Hex(s.data), Hex(Le64(1) + Le32(3) + BaseBytes(2048)));

    auto* ntfs = new CSearchedNTFSPartitionInfo;
    ntfs->startSector = 63;
    ntfs->serialNumber = 0x1122334455667788;
    // A negative sector checks that the field keeps its sign through the save and the load.
    ntfs->mftStartSector = -1;
    auto* fat = CreateFATSearchedPartitionInfo();
    fat->startSector = 4096;
    fat->evidenceFlags = 0x15;
    auto* ext2 = new CExt2SearchedPartitionInfo;
    ext2->startSector = 8192;
    ext2->descriptorTableSector = 8196;
    ext2->storedCopyValid = 1;
    // The three go in front of the base record already in the list, which gives the order NTFS,
    // FAT, Ext2, base that the checks below index by position.
    c.list.insert(c.list.begin(), {ntfs, fat, ext2});
    MemoryStream all;
    ASSERT_TRUE(SavePartitionInfoList(&all, c.list));
    // The count, four 4-byte kinds and the four record bodies: 8 + 16 + 424 = 448 bytes. A field
    // added to one of the records changes this sum.
    EXPECT_EQ(all.data.size(), 8 + 4 * 4 + 176 + 92 + 84 + 72u);

    Candidates back;
    back.list.push_back(Base(1));  // the load empties the list first
    MemoryStream in(all.data);
    ASSERT_TRUE(LoadPartitionInfoList(back.list, &in));
    ASSERT_EQ(back.list.size(), 4u);
    const int kinds[] = {kSearchedPartitionNTFS, kSearchedPartitionFAT, kSearchedPartitionExt2, kSearchedPartitionBase};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(back.list[i]->GetKind(), kinds[i]);
    EXPECT_EQ(static_cast<CSearchedNTFSPartitionInfo*>(back.list[0])->serialNumber, 0x1122334455667788u);
    EXPECT_EQ(static_cast<CSearchedNTFSPartitionInfo*>(back.list[0])->mftStartSector, -1);
    EXPECT_EQ(static_cast<CFATSearchedPartitionInfo*>(back.list[1])->evidenceFlags, 0x15u);
    EXPECT_EQ(static_cast<CExt2SearchedPartitionInfo*>(back.list[2])->descriptorTableSector, 8196u);
    // Saving the loaded list again compares every stored byte, which covers the fields not checked
    // by name above.
    MemoryStream again;
    SavePartitionInfoList(&again, back.list);
    EXPECT_EQ(Hex(again.data), Hex(all.data));
}

TEST(PartitionInfoSection, AnUnknownKindFreesWhatWasLoaded) {
    // The record of unknown kind 4 has a full 72-byte body, so the load fails on the kind and not
    // on missing data. By then the first record, of kind 3, has been built and must be freed.
    MemoryStream s(Le64(2) + Le32(3) + BaseBytes(7) + Le32(4) + BaseBytes(8));
    Candidates back;
    EXPECT_FALSE(LoadPartitionInfoList(back.list, &s));
    EXPECT_TRUE(back.list.empty());
}

// Builds a record whose device window equals its own start and length. The device lies over the
// caller's disk, so the disk must outlive the record.
std::unique_ptr<FoundPartition, FoundPartitionDeleter> Found(IStorageDevice* disk, uint64_t start, uint64_t sectors,
                                                             uint32_t type, const char* label) {
    std::unique_ptr<FoundPartition, FoundPartitionDeleter> p(new FoundPartition);
    p->start = start;
    p->sectors = sectors;
    p->fileSystemType = type;
    // Copies at most the field size less one. The last byte is not written here, so a label that
    // fills the field relies on it being zero already.
    std::strncpy(p->label, label, sizeof p->label - 1);
    p->partitionDevice = new CBasicPartitionDevice(disk, start, sectors);
    return p;
}

// Expected bytes of one record: 8+8+40+4+8+8 = 76. The label may have at most 40 characters, or
// the padding length wraps round. The device window is passed separately so that a test can make
// it differ from the record's own start.
std::string DiskRecord(uint64_t start, uint64_t sectors, const std::string& label, uint32_t type, uint64_t deviceStart,
                       uint64_t deviceSectors) {
    return Le64(start) + Le64(sectors) + label + std::string(40 - label.size(), '\0') + Le32(type) + Le64(deviceStart) +
           Le64(deviceSectors);
}

TEST(DiskPartitionSection, StreamHoldsTheRecordsAndTheSelectedPosition) {
    MemoryDevice disk(4096);
    FoundPartitionList list;
    list.push_back(Found(&disk, 63, 1000, 1, "BOOT"));
    list.push_back(Found(&disk, 2048, 2000, 3, "a label of more than forty characters, cut"));
    MemoryStream s;
    ASSERT_TRUE(SaveDiskPartitionList(&s, list, list[1].get()));
    // The second label is cut to exactly 40 characters, so its stored field has no zero byte at
    // the end. The closing 1 is the position of the selected record, list[1].
    EXPECT_EQ(Hex(s.data), Hex(Le32(2) + DiskRecord(63, 1000, "BOOT", 1, 63, 1000) +
                               DiskRecord(2048, 2000, "a label of more than forty characters, c", 3, 2048, 2000) +
                               Le32(1)));
    MemoryStream none;
    // A selected record that is not in the list is stored as 0xFFFFFFFF, the value for no
    // selection.
    FoundPartition stranger;
    SaveDiskPartitionList(&none, list, &stranger);
    EXPECT_EQ(none.data.substr(none.data.size() - 4), Le32(0xFFFFFFFF));

    FoundPartitionList back;
    FoundPartition* selected = nullptr;
    MemoryStream in(s.data);
    ASSERT_TRUE(LoadDiskPartitionList(back, selected, &disk, &in));
    ASSERT_EQ(back.size(), 2u);
    // The selection must point at the newly loaded object, not at the record it was saved from.
    EXPECT_EQ(selected, back[1].get());
    // All 40 stored bytes are text, so the loaded label needs its own terminator after them.
    EXPECT_STREQ(back[1]->label, "a label of more than forty characters, c");
    EXPECT_EQ(back[1]->fileSystemType, 3u);
    ASSERT_NE(back[1]->partitionDevice, nullptr);
    EXPECT_EQ(back[1]->partitionDevice->GetStartSector(), 2048u);
    EXPECT_EQ(back[1]->partitionDevice->GetUnderlyingDevice(), &disk);
    EXPECT_EQ(back[1]->partitionDevice->GetTotalSectors(), 2000u);
}

struct IndexCase {
    const char* name;
    uint32_t storedIndex;
    int selectedPosition;  // in the loaded list, -1 for none
};

class DiskListIndex : public ::testing::TestWithParam<IndexCase> {};

// Four records; the second one's window starts past the disk, so it is dropped and three load.
TEST_P(DiskListIndex, SelectsOnlyInsideTheLoadedList) {
    MemoryDevice disk(4096);
    // B keeps the plausible start 20, but its device window starts at 9999 on a disk of 4096
    // sectors. The window alone causes the drop, and A, C and D remain.
    const std::string records = DiskRecord(10, 5, "A", 1, 10, 5) + DiskRecord(20, 5, "B", 1, 9999, 5) +
                                DiskRecord(30, 5, "C", 1, 30, 5) + DiskRecord(40, 5, "D", 1, 40, 5);
    MemoryStream s(Le32(4) + records + Le32(GetParam().storedIndex));
    FoundPartitionList list;
    list.push_back(Found(&disk, 1, 1, 1, "old"));  // freed by the load
    // Starts out pointing at the record the load frees, so a load that left the selection alone
    // would fail the cases that expect null.
    FoundPartition* selected = list[0].get();
    ASSERT_TRUE(LoadDiskPartitionList(list, selected, &disk, &s));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[1]->label, "C");
    if (GetParam().selectedPosition < 0) {
        EXPECT_EQ(selected, nullptr);
    } else {
        EXPECT_EQ(selected, list[static_cast<size_t>(GetParam().selectedPosition)].get());
    }
}

// The stored index is applied to the loaded list as it stands. With B dropped, 2 selects D, the
// third loaded record, and 3 selects nothing although four records were stored. 0x80000000 would
// pass an upper bound check done on signed numbers, so it has its own case.
INSTANTIATE_TEST_SUITE_P(Cases, DiskListIndex,
                         ::testing::Values(IndexCase{"None", 0xFFFFFFFF, -1}, IndexCase{"First", 0, 0},
                                           IndexCase{"TwoAfterADroppedRecord", 2, 2},
                                           IndexCase{"StoredCountIsPastTheLoadedList", 3, -1},
                                           IndexCase{"NegativeAsSigned", 0x80000000, -1}),
                         [](const ::testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

// Every truncation and many corruptions of each section end in a list, false or a container exception, with
// nothing left allocated when the list is not kept (the sanitizer build checks the leaks).
TEST(SearchSectionsRobustness, TruncatedAndCorruptedSectionsLoadSafely) {
    MemoryDevice disk(4096);
    Controllers controllers;
    controllers.list = {new CNTFSSearchController, new CFATSearchController, new CRAWSearchController,
                        new CEXT2SearchController};
    Candidates candidates;
    candidates.list = {new CSearchedNTFSPartitionInfo, CreateFATSearchedPartitionInfo(), new CExt2SearchedPartitionInfo,
                       Base(5)};
    FoundPartitionList disks;
    disks.push_back(Found(&disk, 63, 100, 1, "X"));
    disks.push_back(Found(&disk, 200, 100, 3, "Y"));
    MemoryStream c, p, d;
    SaveControllerList(controllers.list, &c);
    SavePartitionInfoList(&p, candidates.list);
    SaveDiskPartitionList(&d, disks, disks[0].get());
    // Each entry pairs a good stream with a loader that ignores the returned bool, since either
    // answer is allowed for damaged bytes. Only IRSException is caught; another exception type
    // fails the test.
    const std::vector<std::pair<std::string, std::function<void(MemoryStream&)>>> sections = {
        {c.data, [](MemoryStream& s) { Controllers out; try { LoadControllerList(out.list, &s); } catch (const IRSException&) { EXPECT_TRUE(out.list.empty()); } }},
        {p.data, [](MemoryStream& s) { Candidates out; try { LoadPartitionInfoList(out.list, &s); } catch (const IRSException&) { EXPECT_TRUE(out.list.empty()); } }},
        {d.data, [&disk](MemoryStream& s) {
             FoundPartitionList out;
             FoundPartition* selected = nullptr;
             try {
                 LoadDiskPartitionList(out, selected, &disk, &s);
                 // A load that returns must leave the selection null or pointing into the list.
                 // Only addresses are compared, so a stale pointer is reported without being read.
                 bool inList = selected == nullptr;
                 for (const auto& record : out) inList |= record.get() == selected;
                 EXPECT_TRUE(inList);
             } catch (const IRSException&) {
                 EXPECT_TRUE(out.empty());
                 // After an exception the records are gone, so a selection still set would point
                 // at freed memory.
                 EXPECT_EQ(selected, nullptr);
             }
         }},
    };
    // The fixed seed gives the same corruptions in every run, so a failure can be repeated. The
    // sections share one generator, so a change to an earlier section also changes the flips in
    // later ones.
    std::mt19937 rng(2025);
    for (const auto& [good, load] : sections) {
        // Tries every proper prefix, from the empty stream to one byte short, so the data ends
        // once at each position inside every field.
        for (size_t n = 0; n < good.size(); ++n) {
            MemoryStream s(good.substr(0, n));
            load(s);
        }
        for (int i = 0; i < 3000; ++i) {
            std::string bytes = good;
            // Flips one to four random bits. Two flips can hit the same bit and cancel out, which
            // does no harm because an intact stream is also an accepted input.
            for (int k = 0, flips = 1 + static_cast<int>(rng() % 4); k < flips; ++k)
                bytes[rng() % bytes.size()] ^= static_cast<char>(1u << (rng() % 8));
            MemoryStream s(bytes);
            load(s);
        }
    }
}

}  // namespace
