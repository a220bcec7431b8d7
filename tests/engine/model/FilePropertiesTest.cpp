// File properties: exact stored records, round trips and the tagged form.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/MemoryStream.h"
#include "engine/model/CFATFileProperties.h"
#include "engine/model/CMyFileProperties.h"
#include "engine/model/CNTFSFileProperties.h"
#include "engine/model/CRAWFileProperties.h"
#include "support/TestSupport.h"
#include "support/ParamName.h"

using velta::test::Hex;
using velta::test::MemoryStream;

namespace {

// Saves properties of several kinds to a memory stream, loads them back and compares both the
// exact bytes and the fields. A record starts with a four-byte kind, which LoadFileProperties
// reads first to choose the class, so the tests may cast the result to the kind they saved. Exact
// bytes are pinned because a changed layout could still survive a round trip. The remaining tests
// cover what is refused or cut: unknown kinds, short streams and names that are too long.
std::unique_ptr<IFileProperties> RoundTrip(IFileProperties* p, std::string* bytes = nullptr) {
    MemoryStream s;
    SaveFileProperties(&s, p);
    if (bytes != nullptr) *bytes = s.data;
    return std::unique_ptr<IFileProperties>(LoadFileProperties(&s));
}

std::vector<DataRun> Runs(const IFileProperties& p) {
    // The list is created anew for the caller, who must free it. The runs are copied out because
    // they die with the list, and properties without runs yield null, which becomes an empty
    // vector.
    std::unique_ptr<IDataRunList> list(p.CreateDataRunList());
    if (!list) return {};
    return {list->Runs().begin(), list->Runs().end()};
}

}  // namespace

TEST(FileProperties, NtfsRecordBytesAndRoundTrip) {
    CNTFSFileProperties p;
    p.SetName("file.txt", 8);
    p.SetFileSize(0x1234);
    p.SetFirstCluster(0x40);
    p.SetAttributes(kAttrArchive);
    p.SetTimes(1, 2, 3);
    p.SetStateFlags(kStateDeleted);
    p.SetRecordSector(0x99);
    CNoneResidentNTFSDataRunList runs;
    runs.AppendRun({0x1000, 0x20});
    // The list lives on the test's stack and stays the test's own, unlike the FAT list below,
    // which is handed over.
    ASSERT_TRUE(p.SetRunList(&runs));
    p.SetExtentPairs({{7, 8}});
    p.SetCheckState(kCheckFull);
    p.SetMark(5);
    std::string bytes;
    std::unique_ptr<IFileProperties> back = RoundTrip(&p, &bytes);
    // In order: kind 0, name length (2 bytes) and name, size, first cluster, attributes (2), three
    // times, state flags (1), record sector, a run flag (4), the compact runs and the extent
    // pairs. The compact runs are a byte count of 5, the five bytes 21 20 00 10 00 and a two-byte
    // resident offset. The pairs follow an eight-byte count.
    EXPECT_EQ(Hex(bytes),
              "00 00 00 00 08 00 66 69 6c 65 2e 74 78 74 34 12 00 00 00 00 00 00 40 00 00 00 00 00 00 00 20 00 "
              "01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 01 99 00 00 00 00 00 00 00 "
              "01 00 00 00 05 00 00 00 21 20 00 10 00 00 00 01 00 00 00 00 00 00 00 07 00 00 00 00 00 00 00 08 00 "
              "00 00 00 00 00 00");
    ASSERT_TRUE(back);
    auto* n = static_cast<CNTFSFileProperties*>(back.get());
    EXPECT_STREQ(n->GetName(), "file.txt");
    EXPECT_EQ(n->GetNameLength(), 8u);
    EXPECT_EQ(n->GetFirstCluster(), 0x40);
    EXPECT_EQ(n->GetRecordSector(), 0x99);
    FILETIME t;
    EXPECT_EQ(*n->GetModificationTime(&t), 2u);
    EXPECT_EQ(n->GetStateFlags(), kStateDeleted);
    // The check state and the mark were set before saving but have no place in the record, so both
    // come back as 0.
    EXPECT_EQ(n->GetCheckState(), 0);
    EXPECT_EQ(n->GetMark(), 0);
    EXPECT_EQ(Runs(*n), (std::vector<DataRun>{{0x1000, 0x20}}));
    EXPECT_EQ(n->GetExtentPairs(), (std::vector<NTFSExtentPair>{{7, 8}}));
    // The mark is replaced and the previous one returned: first 0, then the 3 just set.
    EXPECT_EQ(n->SetMark(3), 0);
    EXPECT_EQ(n->SetMark(4), 3);

    CNTFSFileProperties bare;
    bare.SetName("x", 1);
    back = RoundTrip(&bare, &bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->CreateDataRunList(), nullptr);
    EXPECT_EQ(bytes.substr(bytes.size() - 12), std::string(12, '\0'));  // hasRuns 0, pair count 0
}

TEST(FileProperties, FatAndRawRoundTrip) {
    CFATFileProperties fat;
    ASSERT_TRUE(fat.SetName("LONG NAME.DOC"));
    fat.SetFileSize(77);
    fat.SetAttributes(kAttrHidden);
    // These are packed DOS words: 0x5A21 is 2025-01-01 and 0x6000 is 12:00:00.
    fat.SetModificationTime(0x5A21, 0x6000);
    fat.SetFirstCluster(9);
    fat.SetParentCluster(2);
    // Allocated on the heap because TakeRunList takes ownership; the test must not delete it
    // afterwards.
    auto* list = new CFATDataRunList;
    list->AddRun({7, 2});
    ASSERT_TRUE(fat.TakeRunList(list));
    EXPECT_EQ(fat.GetAllocationFlags(), 1);
    std::unique_ptr<IFileProperties> back = RoundTrip(&fat);
    ASSERT_TRUE(back);
    auto* f = static_cast<CFATFileProperties*>(back.get());
    EXPECT_STREQ(f->GetName(), "LONG NAME.DOC");
    EXPECT_EQ(f->GetFirstCluster(), 9u);
    EXPECT_EQ(f->GetParentCluster(), 2u);
    EXPECT_EQ(f->GetAllocationFlags(), 1);
    FILETIME a, b;
    EXPECT_EQ(*f->GetModificationTime(&a), *fat.GetModificationTime(&b));
    EXPECT_EQ(Runs(*f), (std::vector<DataRun>{{7, 2}}));
    // The FAT kind answers 1 here, where the NTFS kind would return the previous mark.
    EXPECT_EQ(f->SetMark(9), 1);

    CRAWFileProperties raw;
    raw.SetName("12345678");
    // The length of a raw name includes the terminator, so eight characters give 9.
    EXPECT_EQ(raw.GetNameLength(), 9u);
    CRAWDataRunList sectors;
    sectors.AppendRun(2048, 10);
    raw.SetRuns(std::unique_ptr<CompactRunList>(MakeCompactRunList(&sectors)));
    raw.SetFileSize(5000);
    std::string bytes;
    back = RoundTrip(&raw, &bytes);
    EXPECT_EQ(Hex(bytes), "03 00 00 00 09 31 32 33 34 35 36 37 38 00 88 13 00 00 00 00 00 00 00 00 00 05 00 00 00 21 0a 00 08 00 00 00");
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->GetName(), "12345678");
    EXPECT_EQ(back->GetValidFieldMask(), 0x1C7u);
    EXPECT_EQ(Runs(*back), (std::vector<DataRun>{{2048, 10}}));
    // A stored name without its terminator ends at the size byte.
    bytes[13] = 'X';
    // Four kind bytes, one size byte and eight characters come first, so index 13 is the
    // terminator that was just overwritten. The load has to put its own one back at the ninth
    // byte.
    MemoryStream s(bytes);
    back.reset(LoadFileProperties(&s));
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->GetName(), "12345678");
    EXPECT_EQ(back->GetNameLength(), 9u);
    raw.SetName(std::string(300, 'n').c_str());
    // The size is stored in a single byte, which leaves room for 254 characters and the
    // terminator.
    EXPECT_EQ(raw.GetNameLength(), 255u);
    EXPECT_EQ(std::strlen(raw.GetName()), 254u);
}

TEST(FileProperties, TaggedRootAndUnknownKind) {
    CMyFileProperties root;
    MemoryStream s;
    // Saving the root reports false, yet the kind is written and is enough to load it again.
    EXPECT_FALSE(SaveFileProperties(&s, &root));
    EXPECT_EQ(Hex(s.data), "04 00 00 00");
    std::unique_ptr<IFileProperties> back(LoadFileProperties(&s));
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->GetName(), "Root");
    EXPECT_EQ(back->GetAttributes(), kAttrDirectory);
    EXPECT_EQ(back->CreateDataRunList(), nullptr);
    // The root claims no field, keeps the previous mark like NTFS, and a load makes it the bare root again.
    EXPECT_EQ(back->GetNameLength(), 0u);
    EXPECT_EQ(back->GetValidFieldMask(), 0u);
    EXPECT_EQ(back->SetMark(7), 0);
    EXPECT_EQ(back->SetMark(3), 7);
    back->SetCheckState(kCheckFull);
    MemoryStream nothing;
    // Loading from an empty stream succeeds because the root reads nothing, as the unchanged
    // position shows.
    EXPECT_TRUE(back->Load(&nothing));
    EXPECT_EQ(back->GetMark(), 0);
    EXPECT_EQ(back->GetCheckState(), kCheckNone);
    EXPECT_EQ(back->GetFileSize(), 0);
    EXPECT_EQ(nothing.position, 0u);
    // The explicit length keeps the zero bytes, at which a plain C string would end. An unknown
    // kind uses up the four kind bytes and leaves the rest unread.
    MemoryStream unknown(std::string("\x09\0\0\0rest", 8));
    EXPECT_EQ(LoadFileProperties(&unknown), nullptr);
    EXPECT_EQ(unknown.position, 4u);
    // An Ext2 record cut after its kind is as short as any other.
    MemoryStream ext2(std::string("\x02\0\0\0", 4));
    EXPECT_THROW(LoadFileProperties(&ext2), IRSException);
    MemoryStream cut(std::string("\x01\0\0\0\x05\0ab", 8));
    EXPECT_THROW(LoadFileProperties(&cut), IRSException);
}

TEST(FileProperties, FatNameLengths) {
    CFATFileProperties p;
    ASSERT_TRUE(p.SetName("keep"));
    EXPECT_FALSE(p.SetName(""));
    EXPECT_FALSE(p.SetName(nullptr));
    EXPECT_TRUE(p.SetName("a"));
    EXPECT_TRUE(p.SetName(std::string(510, 'x').c_str()));
    EXPECT_EQ(p.GetNameLength(), 510u);
    // A refused name leaves the old one in place, so the length stays 510.
    EXPECT_FALSE(p.SetName(std::string(511, 'y').c_str()));
    EXPECT_EQ(p.GetNameLength(), 510u);
    EXPECT_EQ(p.GetName()[0], 'x');
    std::string wide;
    for (int i = 0; i < 255; ++i) wide += "\xe6\x96\x87";  // a long name of 255 three-byte characters
    // These 765 bytes pass although 511 ASCII bytes did not, so the limit is not one of bytes.
    EXPECT_TRUE(p.SetName(wide.c_str()));
    EXPECT_EQ(p.GetNameLength(), 765u);
}

TEST(FileProperties, NameBytesPassThroughUnchanged) {
    // The bytes ff, fe and 80 are not valid UTF-8. Names must be stored without checking or
    // converting them, or damaged names would change.
    const std::string odd("caf\xc3\xa9 \xff\xfe\x80.txt");
    CNTFSFileProperties p;
    p.SetName(odd.data(), odd.size());
    std::unique_ptr<IFileProperties> back = RoundTrip(&p);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->GetName(), back->GetNameLength()), odd);
}
