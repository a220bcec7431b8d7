// Short, long-name and exFAT directory entries: the plausibility table, names read from real images, sector kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "ExFatImageWriter.h"
#include "FatTestSupport.h"
#include "engine/fat/CFATDBR.h"
#include "engine/fat/FATDirEntry.h"
#include "engine/fat/FATDirSectorInfo.h"
#include "engine/fat/FATEntrySet.h"
#include "storage/device/CImageFileDevice.h"
#include "support/TestSupport.h"

using namespace velta::test;

namespace {

// A table row states only the fields its case is about and leaves the rest at 0, with attribute
// 0x20 (archive) as the default. name11 has to point at 11 readable bytes, padded with blanks and
// without a dot, because Entry copies that many whatever they hold.
struct EntrySpec {
    const char* name11;  // 8 + 3 bytes
    uint8_t attributes = 0x20;
    uint32_t cluster = 0;
    uint32_t size = 0;
    uint16_t creationDate = 0, creationTime = 0, modificationDate = 0, modificationTime = 0;
};

// Lays the fields out as the 32 bytes of an on-disk short entry, little-endian. Offsets that are
// not set here, such as the last access date at 18, stay 0.
std::vector<uint8_t> Entry(const EntrySpec& s) {
    std::vector<uint8_t> e(32, 0);
    // A fixed-length copy rather than a string copy: the all_zero row consists of NUL bytes, which
    // a string copy would stop at.
    std::memcpy(e.data(), s.name11, 11);
    e[11] = s.attributes;
    PutLe16(&e[14], s.creationTime);
    PutLe16(&e[16], s.creationDate);
    // The start cluster is split in two: cluster 0x10005 stores 1 here at offset 20 and 5 at
    // offset 26. FAT32 uses the high word; the strict table row for a directory relies on it being
    // set.
    PutLe16(&e[20], static_cast<uint16_t>(s.cluster >> 16));
    PutLe16(&e[22], s.modificationTime);
    PutLe16(&e[24], s.modificationDate);
    PutLe16(&e[26], static_cast<uint16_t>(s.cluster));
    PutLe32(&e[28], s.size);
    return e;
}

// 2021-03-04 in FAT form: years since 1980 from bit 9, month from bit 5, day below, which gives
// 0x5264.
constexpr uint16_t kDate = (41 << 9) | (3 << 5) | 4;
// 05:06:08, or 0x28C4. The low five bits count steps of two seconds, so 4 stands for 8 seconds.
constexpr uint16_t kTime = (5 << 11) | (6 << 5) | 4;

// One row of the table. loose and strict are the results expected from IsValidEntry(false) and
// IsValidEntry(true); a null shortName leaves the formatted name unchecked.
struct ValidityCase {
    const char* label;
    EntrySpec entry;
    bool loose, strict;
    const char* shortName;
};

// GoogleTest finds this overload through the argument's type and prints the label for a failing
// case instead of a dump of the struct's bytes.
void PrintTo(const ValidityCase& c, std::ostream* os) { *os << c.label; }

class ShortEntryRules : public ::testing::TestWithParam<ValidityCase> {};

}  // namespace

// Runs one row through both validity levels and the name formatter. The name is formatted for
// refused entries too, so the rows also fix what a damaged entry shows, such as "A.T:T".
TEST_P(ShortEntryRules, ValidityAndShortName) {
    const ValidityCase& c = GetParam();
    const std::vector<uint8_t> bytes = Entry(c.entry);
    FATDirEntry e(bytes.data());
    EXPECT_EQ(e.IsValidEntry(false), c.loose);
    EXPECT_EQ(e.IsValidEntry(true), c.strict);
    std::string name;
    // The flag tells the formatter that the 11 bytes are one label and not 8 + 3: "DATA    VOL"
    // becomes "DATAVOL", where a file would get a dot before VOL.
    e.FormatShortName(name, e.IsVolumeLabel());
    if (c.shortName != nullptr) {
        EXPECT_EQ(name, c.shortName);
    }
}

// Strict and loose differ in three rows: a size without a cluster, a cluster without a size, and a
// directory with a size and a cluster above 0xFFFF. Time fields just past their range fail both
// levels: month 13, hour 24, and seconds field 30, which would mean 60 seconds. The literal of the
// deleted row is split after \xE5 because the E and A that follow are hex digits and would be read
// into the escape.
INSTANTIATE_TEST_SUITE_P(
    Table, ShortEntryRules,
    ::testing::Values(
        ValidityCase{"readme", {"README  TXT", 0x20, 5, 10, kDate, kTime, kDate, kTime}, true, true, "README.TXT"},
        ValidityCase{"makefile", {"MAKEFILE   ", 0x20, 5, 10}, true, true, "MAKEFILE"},
        ValidityCase{"deleted", {"\xE5" "EADME  TXT", 0x20, 5, 10}, true, true, "#EADME.TXT"},
        ValidityCase{"label", {"MY DISK    ", 0x08}, true, true, "MY DISK"},
        ValidityCase{"label_parts_joined", {"DATA    VOL", 0x08}, true, true, "DATAVOL"},
        ValidityCase{"empty_file", {"EMPTY   TXT", 0x20, 0, 0}, true, true, "EMPTY.TXT"},
        ValidityCase{"size_without_cluster", {"BROKEN  TXT", 0x20, 0, 5}, true, false, "BROKEN.TXT"},
        ValidityCase{"cluster_without_size", {"BROKEN  TXT", 0x20, 7, 0}, true, false, "BROKEN.TXT"},
        ValidityCase{"dir_with_size_and_high_word", {"DIR        ", 0x10, 0x10005, 9}, true, false, "DIR"},
        ValidityCase{"month_13", {"A       TXT", 0x20, 5, 1, (41 << 9) | (13 << 5) | 1}, false, false, "A.TXT"},
        ValidityCase{"hour_24", {"A       TXT", 0x20, 5, 1, kDate, 24 << 11}, false, false, "A.TXT"},
        ValidityCase{"seconds_field_30", {"A       TXT", 0x20, 5, 1, kDate, 30}, false, false, "A.TXT"},
        ValidityCase{"leading_blank", {" A      TXT", 0x20, 5, 1}, false, false, " A.TXT"},
        ValidityCase{"colon_in_extension", {"A       T:T", 0x20, 5, 1}, false, false, "A.T:T"},
        ValidityCase{"control_in_extension", {"A       T\x01T", 0x20, 5, 1}, false, false, "A.T\x01T"},
        ValidityCase{"name_bytes_not_tested", {"A*?     TXT", 0x20, 5, 1}, true, true, "A*?.TXT"},
        ValidityCase{"all_zero", {"\0\0\0\0\0\0\0\0\0\0\0", 0}, false, false, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

namespace {

// The names of every entry set of a FAT directory buffer, as the parser assembles them.
std::set<std::string> SetNames(const std::vector<uint8_t>& dir, std::set<std::string>* deleted = nullptr) {
    std::set<std::string> names;
    // Offset of the first entry after the last one that was not a long-name piece. The run handed
    // to the reader goes from here through the current short entry.
    size_t start = 0;
    for (size_t at = 0; at + 32 <= dir.size(); at += 32) {
        FATDirEntry e(&dir[at]);
        if (e.IsEndMarker()) break;
        // Skipped without moving start, so the piece stays in the run of the short entry behind
        // it. With pieces at 64 and 96 and the short entry at 128, the run is 96 bytes from offset
        // 64.
        if (e.IsLongNameEntry()) continue;
        FATEntrySetFields f;
        if (!e.IsVolumeLabel() && !e.IsDotEntry() && !e.IsDotDotEntry() &&
            ReadFATEntrySet(&dir[start], static_cast<uint32_t>(at + 32 - start), f)) {
            // A set holds a name once, so a file that exists both live and deleted appears once
            // here; the deleted set is what tells that a deleted one was seen.
            names.insert(f.name);
            if (deleted && f.deleted) deleted->insert(f.name);
        }
        // Also reached for labels, dot entries and runs the reader refused, so their entries do
        // not become part of the next set.
        start = at + 32;
    }
    return names;
}

// Opens the image, fills the caller's 512-byte boot buffer and returns the fixed root directory of
// a FAT12/16 volume. The caller owns the CFATDBR passed back in dbrOut. EXPECT is used because
// ASSERT can't return from a function with a result.
std::vector<uint8_t> ReadRoot(const std::string& img, CImageFileDevice& device, CFATDBR*& dbrOut, uint8_t* boot) {
    EXPECT_TRUE(device.Open()) << img;
    EXPECT_TRUE(device.ReadSectors(boot, 0, 1));
    dbrOut = new CFATDBR(boot);
    // The root directory follows the FATs, and the layout is taken to have two of them. A FAT32
    // volume keeps its root in clusters and can't be read this way.
    const uint64_t rootStart = dbrOut->GetFirstFATSector() + 2ull * dbrOut->GetFATSize();
    std::vector<uint8_t> root(dbrOut->GetRootEntryCount() * 32);
    // The entry count has to be a multiple of 16 for whole sectors: 512 entries are 16384 bytes,
    // or 32 sectors.
    EXPECT_TRUE(device.ReadSectors(root.data(), rootStart, root.size() / 512));
    return root;
}

}  // namespace

TEST(LongNames, AssembledFromRealEntriesLiveAndDeleted) {
    const std::string img = CopyFatFixture("fat16", "ln");
    ASSERT_FALSE(img.empty());
    CImageFileDevice device(img.c_str());
    uint8_t boot[512];
    CFATDBR* dbr = nullptr;
    std::vector<uint8_t> root = ReadRoot(img, device, dbr, boot);
    // Takes ownership before the first ASSERT below, which may leave the test early.
    std::unique_ptr<CFATDBR> own(dbr);
    std::set<std::string> deleted;
    const std::set<std::string> names = SetNames(root, &deleted);
    // Names that fit 8.3 get no long-name entries from mtools and show in upper case.
    EXPECT_EQ(names, (std::set<std::string>{"A long file name.bin", "A.BIN", "C.BIN", "fragmented d.bin", "Docs", "Photos", "Empty Folder"}));
    EXPECT_EQ(deleted, (std::set<std::string>{"A long file name.bin", "Photos"}));

    // The docs folder holds the accented name; its pieces keep their UTF-8 form.
    const uint32_t spc = dbr->GetSectorsPerCluster();
    // 0 means not found, as no directory has its data in cluster 0.
    uint32_t docsCluster = 0;
    for (size_t at = 0; at + 32 <= root.size(); at += 32) {
        if (std::memcmp(&root[at], "DOCS       ", 11) == 0) docsCluster = FATDirEntry(&root[at]).GetFirstCluster();
    }
    // Data clusters are numbered from 2; a smaller value would wrap in the subtraction below.
    ASSERT_GE(docsCluster, 2u);
    std::vector<uint8_t> docs(spc * 512);
    // Reads the folder's first cluster. Cluster 5 with 4 sectors a cluster lies (5 - 2) * 4 = 12
    // sectors into the data area.
    ASSERT_TRUE(device.ReadSectors(docs.data(), dbr->GetDataStartSector() + (docsCluster - 2) * spc, spc));
    EXPECT_EQ(SetNames(docs), (std::set<std::string>{"Résumé été.txt", "Small note.txt", "KEEP.TXT"}));

    FATDirSectorInfo info;
    ASSERT_TRUE(info.Analyze(docs.data()));
    EXPECT_EQ(info.kind, FATDirSectorInfo::kDirectoryStart);
    EXPECT_EQ(info.dotCluster, docsCluster);
    // A ".." entry with cluster 0 says that the parent is the root directory.
    EXPECT_EQ(info.dotDotCluster, 0u);
    // The three files; the dot entries and the long-name pieces are not in the count.
    EXPECT_EQ(info.entryCount, 3u);

    // A long-name piece patched to hold ':' makes the short name stand in.
    for (size_t at = 0; at + 32 <= root.size(); at += 32) {
        FATDirEntry e(&root[at]);
        // "A long file name.bin" has 20 characters and a piece holds 13, so "long" is found in the
        // piece with "A long file n".
        if (e.IsLongNameEntry() && e.GetLongNameUnits().find(u"long") != std::u16string::npos) {
            // Bytes 1 and 2 are the first UTF-16 unit of the piece. ':' is forbidden in a long
            // name.
            root[at + 1] = ':';
            root[at + 2] = 0;
        }
    }
    const std::set<std::string> patched = SetNames(root);
    EXPECT_EQ(patched.count("A long file name.bin"), 0u);
    // The deleted entry lost its first byte to 0xE5, which is shown as '#', so its short name
    // starts with "#LONGF".
    EXPECT_EQ(std::count_if(patched.begin(), patched.end(), [](const std::string& n) { return n.rfind("#LONGF", 0) == 0; }),
              1);
}

namespace {

// The entries of one live set read from a real directory (its long-name pieces, then its short entry), changed
// as a damaged or reused directory may hold them.
struct ChainCase {
    const char* label;
    void (*change)(std::vector<std::vector<uint8_t>>& entries);
    bool keepsLongName;
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.label; }

class LongNameChain : public ::testing::TestWithParam<ChainCase> {};

}  // namespace

// Windows takes a live set's long name only when its pieces run from the one flagged last down to 1, each with
// the checksum of the short entry; anything else shows the short name.
TEST_P(LongNameChain, LiveSetTakesItsLongNameOnlyWhenWhole) {
    const std::string img = CopyFatFixture("fat16", "chain");
    ASSERT_FALSE(img.empty());
    CImageFileDevice device(img.c_str());
    uint8_t boot[512];
    CFATDBR* dbr = nullptr;
    const std::vector<uint8_t> root = ReadRoot(img, device, dbr, boot);
    std::unique_ptr<CFATDBR> own(dbr);
    std::vector<std::vector<uint8_t>> entries;
    // Stops at the first match, once entries has been filled.
    for (size_t at = 0; at + 32 <= root.size() && entries.empty(); at += 32) {
        if (std::memcmp(&root[at], "FRAGME~1BIN", 11) != 0) continue;
        size_t first = at;
        while (first >= 32 && FATDirEntry(&root[first - 32]).IsLongNameEntry()) first -= 32;
        // Separate copies let a case erase, insert or change entries without offset arithmetic.
        for (size_t e = first; e <= at; e += 32) entries.emplace_back(root.begin() + e, root.begin() + e + 32);
    }
    ASSERT_EQ(entries.size(), 3u) << "the fixture's live set of two pieces";
    // 0x40 flags the last piece and 2 is its number; "fragmented d.bin" has 16 characters, which
    // need two pieces of 13.
    ASSERT_EQ(entries[0][0], 0x42);
    GetParam().change(entries);
    std::vector<uint8_t> run;
    for (const std::vector<uint8_t>& e : entries) run.insert(run.end(), e.begin(), e.end());
    FATEntrySetFields f;
    // A broken chain doesn't make the reader refuse the set; it costs the set its long name.
    ASSERT_TRUE(ReadFATEntrySet(run.data(), static_cast<uint32_t>(run.size()), f));
    std::string shortName;
    // The expected short name comes from the changed bytes, so the renamed case compares with the
    // new name and not the fixture's.
    FATDirEntry(&run[run.size() - 32]).FormatShortName(shortName, false);
    EXPECT_EQ(f.name, GetParam().keepsLongName ? "fragmented d.bin" : shortName);
    // entryOffset points at the short entry, behind the pieces, however many the case left.
    EXPECT_EQ(f.entryOffset, run.size() - 32);
}

// Byte 13 of a piece holds the checksum of the short entry's 11 name bytes and byte 0 its number.
// Changing both checksums alike leaves the pieces in agreement with each other but not with the
// short entry; renaming the short entry breaks the same match from the other side.
INSTANTIATE_TEST_SUITE_P(
    Table, LongNameChain,
    ::testing::Values(
        ChainCase{"whole", [](auto&) {}, true},
        ChainCase{"piece_of_another_checksum", [](auto& e) { e[1][13] ^= 0x5A; }, false},
        ChainCase{"every_piece_of_another_checksum", [](auto& e) { e[0][13] ^= 1, e[1][13] ^= 1; }, false},
        ChainCase{"short_entry_renamed", [](auto& e) { e[2][7] = '2'; }, false},
        ChainCase{"orphan_pieces_without_the_last", [](auto& e) { e.erase(e.begin()); }, false},
        ChainCase{"piece_1_missing", [](auto& e) { e.erase(e.begin() + 1); }, false},
        ChainCase{"pieces_out_of_order", [](auto& e) { std::swap(e[0][0], e[1][0]); }, false},
        ChainCase{"stray_piece_before_the_set",
                  [](auto& e) {
                      // A copy of piece 1 renumbered 0x41 looks like a complete one-piece chain,
                      // but its checksum differs. The real chain behind it starts anew at 0x42 and
                      // has to win.
                      std::vector<uint8_t> stray = e[1];
                      stray[0] = 0x41, stray[13] ^= 0x33, stray[1] = 'Z';
                      e.insert(e.begin(), stray);
                  },
                  true},
        ChainCase{"deleted_set_keeps_every_piece",
                  [](auto& e) {
                      // Deletion overwrites the piece numbers and the first byte the checksum was
                      // made from, so a deleted set can't be held to the rules for a live one.
                      for (auto& entry : e) entry[0] = 0xE5;
                  },
                  true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(LongNames, DamagedRunOfManyPiecesIsCut) {
    std::vector<uint8_t> run;
    // 60 pieces of 13 characters are 780, far past what a long name may have.
    for (int i = 0; i < 60; ++i) {
        std::vector<uint8_t> lfn(32, 0);
        lfn[0] = 0x41, lfn[11] = 0x0F;
        // The 13 UTF-16 units of a piece lie in three groups, at 1, 14 and 28. The bytes between
        // them are the attribute, type, checksum and cluster fields; the high bytes stay 0, so
        // each unit reads as 'x'.
        for (size_t off : {1u, 3u, 5u, 7u, 9u, 14u, 16u, 18u, 20u, 22u, 24u, 28u, 30u}) lfn[off] = 'x';
        run.insert(run.end(), lfn.begin(), lfn.end());
    }
    // Deleted, so every piece counts: a live run of 60 pieces is no chain and gives the short name.
    const std::vector<uint8_t> shortEntry = Entry({"\xE5ONGNAMETXT", 0x20, 5, 1});
    run.insert(run.end(), shortEntry.begin(), shortEntry.end());
    FATEntrySetFields f;
    ASSERT_TRUE(ReadFATEntrySet(run.data(), static_cast<uint32_t>(run.size()), f));
    // The name is cut at 260 characters, which is 20 pieces of 13.
    EXPECT_EQ(f.name, std::string(260, 'x'));
    // The cut concerns the name alone: the offset still counts the 60 entries, 1920 bytes.
    EXPECT_EQ(f.entryOffset, 60u * 32);
}

TEST(DirectorySector, KindsOfCraftedSectors) {
    std::vector<uint8_t> sector(512, 0);
    auto put = [&](size_t i, const EntrySpec& s) {
        const std::vector<uint8_t> e = Entry(s);
        std::memcpy(&sector[i * 32], e.data(), 32);
    };
    put(0, {".          ", 0x10, 9});
    put(1, {"..         ", 0x10, 0});
    // One object serves each sector in turn, so a count or kind left over from an earlier Analyze
    // would show in the checks further down.
    FATDirSectorInfo info;
    EXPECT_TRUE(info.Analyze(sector.data()));
    EXPECT_EQ(info.kind, FATDirSectorInfo::kDirectoryStart);
    EXPECT_EQ(info.dotCluster, 9u);

    std::fill(sector.begin(), sector.end(), 0);
    // Two live files that start in the same cluster 7 can't both be right, so the sector is
    // refused although either entry alone is plausible.
    put(0, {"ONE     TXT", 0x20, 7, 10});
    put(1, {"TWO     TXT", 0x20, 7, 10});
    EXPECT_FALSE(info.Analyze(sector.data()));
    EXPECT_EQ(info.kind, FATDirSectorInfo::kNotDirectory);

    put(1, {"TWO     TXT", 0x20, 8, 10});
    // A deleted entry may share cluster 8 with a live one, since freed clusters are used again. It
    // still adds to entryCount.
    put(2, {"\xE5HREE   TXT", 0x20, 8, 10});
    EXPECT_TRUE(info.Analyze(sector.data()));
    EXPECT_EQ(info.kind, FATDirSectorInfo::kDirectoryPart);
    EXPECT_EQ(info.entryCount, 3u);
    EXPECT_EQ(info.highestCluster, 8u);

    put(3, {"BAD     T:T", 0x20, 9, 1});  // a damaged entry after counted ones is not a normal end
    EXPECT_FALSE(info.Analyze(sector.data()));
}

namespace {

// Reads the image through its own file handle, so what a writer still holds in its buffer is not
// seen; flush or close the writer first.
std::vector<uint8_t> ReadCluster(const std::string& img, const ExFatImageWriter& w, uint32_t cluster) {
    const std::string bytes = ReadFileBytes(img);
    const uint64_t at = w.ClusterOffset(cluster);
    return std::vector<uint8_t>(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + w.ClusterBytes()));
}

}  // namespace

TEST(ExFatEntrySets, WrittenSetsPassFsckAndParseLiveAndDeleted) {
    const std::string img = ScratchDir("exset") + "/v.img";
    ASSERT_TRUE(ToolsInstalled({"mkfs.exfat", "fsck.exfat"}));
    ASSERT_TRUE(MakeExFatImage(img, 16 << 20, "4K", "EXVOL"));
    const std::string name31 = "a name of thirty-one characters";
    ASSERT_EQ(name31.size(), 31u);
    {
        ExFatImageWriter w(img);
        ASSERT_TRUE(w.ok());
        w.PinVolumeSerial(0x1234ABCD);
        w.AddFile(w.RootCluster(), "Résumé été.txt", std::string(5000, 'r'), true);
        w.AddFile(w.RootCluster(), name31, std::string(100, 'n'), false);
        // 9000 bytes take three 4K clusters, with a free one left between them, so freeing them
        // has to follow the FAT and not count upwards.
        ExFatImageWriter::Entry gone = w.AddFile(w.RootCluster(), "gone.jpg", std::string(9000, 'g'), true, true);
        w.Flush();
        std::string out;
        // fsck runs as another process, hence the Flush before it. It judges the written sets
        // independently of our own parser, and -n keeps it from changing the image.
        EXPECT_EQ(RunShell("fsck.exfat -n " + img + " 2>&1", &out), 0) << out;
        w.Delete(gone);
        w.Flush();
        EXPECT_EQ(RunShell("fsck.exfat -n " + img + " 2>&1", &out), 0) << out;
    }
    ExFatImageWriter w(img);
    const std::vector<uint8_t> root = ReadCluster(img, w, w.RootCluster());
    std::map<std::string, FATEntrySetFields> sets;
    for (uint32_t at = 0; at + 32 <= root.size(); at += 32) {
        // 0x85 is a File entry in use, 0x05 the same type with its in-use bit cleared by Delete.
        if (root[at] != 0x85 && root[at] != 0x05) continue;
        FATEntrySetFields f;
        // The length passed is the rest of the cluster, an upper limit; the set's own length
        // follows from its entries.
        if (ReadExFATEntrySet(&root[at], static_cast<uint32_t>(root.size() - at), f)) sets[f.name] = f;
    }
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets["Résumé été.txt"].fileSize, 5000);
    // Flags 1 means allocated with a FAT chain; 3 adds the NoFatChain bit, which the next file was
    // written with.
    EXPECT_EQ(sets["Résumé été.txt"].allocationFlags, 1);
    EXPECT_EQ(sets[name31].allocationFlags, 3);
    EXPECT_FALSE(sets[name31].deleted);
    EXPECT_TRUE(sets["gone.jpg"].deleted);
    EXPECT_EQ(sets["gone.jpg"].modificationDate, (41 << 9) | (3 << 5) | 4);

    // NameLength 46 with three name entries: the last piece would have to hold 16 characters.
    std::vector<uint8_t> set;
    for (uint32_t at = 0; at + 32 <= root.size(); at += 32) {
        // Byte 35 is NameLength, byte 3 of the Stream entry that follows the File entry. 31
        // characters at 15 an entry need three name entries, five with File and Stream.
        if (root[at] == 0x85 && root[at + 35] == 31) set.assign(root.begin() + at, root.begin() + at + 5 * 32);
    }
    ASSERT_EQ(set.size(), 160u);
    FATEntrySetFields f;
    // The unchanged set is accepted first, so a refusal below comes from the byte changed there.
    EXPECT_TRUE(ReadExFATEntrySet(set.data(), 160, f));
    set[32 + 3] = 46;
    EXPECT_FALSE(ReadExFATEntrySet(set.data(), 160, f));
    // Put back, so the next refusal isn't caused by the length.
    set[32 + 3] = 31;
    set[4 * 32 + 2] = ':';  // a forbidden character in a piece
    EXPECT_FALSE(ReadExFATEntrySet(set.data(), 160, f));
    EXPECT_FALSE(ReadExFATEntrySet(set.data(), 64, f));
}
