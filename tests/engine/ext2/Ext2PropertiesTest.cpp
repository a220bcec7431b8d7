// The stored record of Ext2 file properties, byte for byte, and its tagged load.
#include <gtest/gtest.h>

#include <memory>

#include "engine/MemoryStream.h"
#include "engine/model/CExt2FileProperties.h"
#include "engine/model/IDataRunList.h"

using velta::test::MemoryStream;

namespace {

// Pins the stored form of Ext2 file properties. Sample fills one object with distinct values, and
// the first test saves it, compares the stream with bytes written out by hand, then loads those
// bytes into a new object and checks each value. The other tests call Load on a record without its
// leading kind tag, and check the mark's return values.
CExt2FileProperties Sample() {
    CExt2FileProperties p;
    p.SetName("ab");
    // Eight different bytes, so that a wrong byte order or a cut to 32 bits shows in the record.
    p.SetFileSize(0x0102030405060708ull);
    p.SetAttributes(kAttrSparse);
    p.SetTimes(0x11, 0x22, 0x33);
    p.SetStateFlags(kStateDeleted);
    // The inode number and the child name are set only to show later that a load does not bring
    // them back.
    p.SetInodeNumber(77);
    p.ChildNames()[5] = "child";
    auto* list = new CExt2DataRunList;
    list->AppendRun({0x1000, 0x20});
    EXPECT_TRUE(p.TakeRunList(list));
    return p;
}

TEST(Ext2FileProperties, StoredRecordBytes) {
    CExt2FileProperties p = Sample();
    MemoryStream s;
    ASSERT_TRUE(SaveFileProperties(&s, &p));
    // Lengths are given because the literals hold zero bytes. After the kind tag come name length
    // and name, size, attributes, three times, state and a run flag. In the mapping pairs 0x21
    // means one length byte (0x20) and two offset bytes (0x1000), and a zero ends them.
    const std::string expected = std::string("\x02\0\0\0", 4) + std::string("\x02\0ab", 4) +
                                 std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8) + std::string("\x00\x02", 2) +
                                 std::string("\x11\0\0\0\0\0\0\0", 8) + std::string("\x22\0\0\0\0\0\0\0", 8) +
                                 std::string("\x33\0\0\0\0\0\0\0", 8) + std::string("\x01", 1) +
                                 std::string("\x01\0\0\0", 4) +
                                 // the compact runs: 5 bytes of mapping pairs, then residentOffset 0
                                 std::string("\x05\0\0\0", 4) + std::string("\x21\x20\x00\x10\x00", 5) +
                                 std::string("\0\0", 2);
    EXPECT_EQ(s.data, expected);

    MemoryStream back(s.data);
    std::unique_ptr<IFileProperties> loaded(LoadFileProperties(&back));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetFileSystemKind(), kFileSystemKindExt2);
    EXPECT_STREQ(loaded->GetName(), "ab");
    EXPECT_EQ(loaded->GetFileSize(), 0x0102030405060708ll);
    EXPECT_EQ(loaded->GetAttributes(), kAttrSparse);
    EXPECT_EQ(loaded->GetStateFlags(), kStateDeleted);
    EXPECT_EQ(loaded->GetValidFieldMask(), 0xFFu);
    FILETIME t = 0;
    EXPECT_EQ(*loaded->GetAccessTime(&t), 0x33u);
    std::unique_ptr<IDataRunList> runs(loaded->CreateDataRunList());
    ASSERT_NE(runs, nullptr);
    ASSERT_EQ(runs->GetRunCount(), 1u);
    EXPECT_EQ(runs->Runs()[0], (DataRun{0x1000, 0x20}));
    // The inode number and the child names stay with the build.
    EXPECT_EQ(static_cast<CExt2FileProperties*>(loaded.get())->GetInodeNumber(), 0u);
    EXPECT_TRUE(static_cast<CExt2FileProperties*>(loaded.get())->ChildNames().empty());
    // The load must consume exactly what the save wrote, or the next record in a stream would
    // start at the wrong byte.
    EXPECT_EQ(back.position, back.data.size());
}

TEST(Ext2FileProperties, LoadKeepsTheNameForAnEmptyOneAndRefusesABadRunFlag) {
    CExt2FileProperties p;
    p.SetName("kept");
    // An empty name, then size, attributes, times and state as zeros, then a run flag of 0 for no
    // runs. Only that flag is changed to 2 below.
    std::string record = std::string("\0\0", 2) + std::string(8 + 2 + 24 + 1, '\0') + std::string("\0\0\0\0", 4);
    MemoryStream s(record);
    ASSERT_TRUE(p.Load(&s));
    EXPECT_STREQ(p.GetName(), "kept");
    record.replace(record.size() - 4, 4, std::string("\x02\0\0\0", 4));
    MemoryStream bad(record);
    EXPECT_FALSE(p.Load(&bad));
}

TEST(Ext2FileProperties, SetMarkAnswersTheOldMark) {
    CExt2FileProperties p;
    EXPECT_EQ(p.SetMark(7), 0);
    // The mark is kept as 0 or 1, so setting 7 reads back as 1.
    EXPECT_EQ(p.GetMark(), 1);
    EXPECT_EQ(p.SetMark(0), 1);
    EXPECT_EQ(p.GetMark(), 0);
}

}  // namespace
