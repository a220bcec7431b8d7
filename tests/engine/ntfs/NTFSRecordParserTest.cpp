// The NTFS FILE record parser over built records: names, times, flags and data, and the system-file names.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "RecordBuilder.h"
#include "engine/model/CNTFSFileProperties.h"
#include "engine/model/IDataRunList.h"
#include "engine/ntfs/MultiRecordFile.h"
#include "engine/ntfs/NTFSRecordParser.h"

using velta::test::RecordBuilder;

TEST(NTFSRecordParser, NamesTimesFlagsAndData) {
    RecordBuilder b(1024, 0);  // not in use: a deleted file
    b.StandardInformation(0x21);
    b.FileName(u"LONGNA~1.TXT", 64, 2, 10);
    b.FileName(u"long name.txt", 64, 1, 10);
    b.Resident(0x80, {'h', 'e', 'l', 'l', 'o'});
    std::vector<uint8_t> r = b.Finish();
    int64_t parent = -1;
    MultiRecordFile file(r.data(), r.size(), 4000, nullptr, nullptr);
    std::unique_ptr<CNTFSFileProperties> p = ParseFileRecord(file, 4000, parent);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName(), "long name.txt");
    EXPECT_EQ(parent, 64);
    EXPECT_EQ(p->GetFileSize(), 5);
    EXPECT_EQ(p->GetStateFlags(), kStateDeleted);
    EXPECT_EQ(p->GetAttributes(), 0x21);
    std::unique_ptr<IDataRunList> runs(p->CreateDataRunList());
    ASSERT_NE(runs, nullptr);
    EXPECT_TRUE(runs->IsResident());
    EXPECT_EQ(runs->Runs().front().start, 4000);

    RecordBuilder dir(1024, 2);  // a deleted folder keeps no Deleted flag
    dir.FileName(u"..", 5, 1, 0, 0x10000000);
    dir.NonResident(0x80, {0x11, 0x02, 0x10, 0x00}, 0, 1, 8000, 0x4001);
    std::vector<uint8_t> d = dir.Finish();
    MultiRecordFile dirFile(d.data(), d.size(), 10, nullptr, nullptr);
    p = ParseFileRecord(dirFile, 10, parent);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName(), "..");  // kept as a name; the writer cleans names before they become paths
    EXPECT_EQ(p->GetStateFlags(), 0);
    EXPECT_EQ(p->GetAttributes(), kAttrDirectory | kAttrEncrypted);  // encrypted wins over compressed
    EXPECT_EQ(p->GetFirstCluster(), 0x10);
    EXPECT_EQ(p->GetFileSize(), 8000);

    EXPECT_TRUE(IsNTFSSystemFileName("$bitmap.txt"));
    EXPECT_TRUE(IsNTFSSystemFileName("$TxfContainer00000000000000000001"));
    EXPECT_FALSE(IsNTFSSystemFileName("Bitmap"));
    EXPECT_TRUE(IsTransactionDirName("$TxfX"));
}
