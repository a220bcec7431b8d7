// Small files read from their NTFS records: resident data, the EFS stream, and a value that would run into the
// next record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RecordBuilder.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CNTFSFileProperties.h"
#include "engine/ntfs/NTFSTreeLinking.h"
#include "engine/ntfs/SmallFileReader.h"
#include "platform/ByteReader.h"
#include "support/MemoryDevice.h"

using velta::test::RecordBuilder;

TEST(SmallFileReader, ResidentDataAndEfsStream) {
    MemoryDevice device(64);
    RecordBuilder b;
    b.FileName(u"secret.txt", 5);
    const size_t dataAt = b.Resident(0x80, {'h', 'i'});
    std::vector<uint8_t> efs(16, 0);
    efs[0] = 16;
    b.Resident(0x100, efs);
    const std::vector<uint8_t> r = b.Finish();
    std::memcpy(device.Sector(20), r.data(), r.size());

    CFileSystemNode* root = CreateNTFSRootNode(0, 8, 0, nullptr);
    CFileNode* node = CreateFileNode();
    CNTFSFileProperties* p = CreateNTFSFileProperties();
    p->SetName("secret.txt", 10);
    p->SetRecordSector(20);
    node->SetProperties(p);
    root->AddChild(node);
    uint64_t length = 0;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadSmallFileData(&device, node, length, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hi");
    ASSERT_TRUE(ReadEfsStream(bytes, node, &device, length));
    EXPECT_EQ(length, 16u);
    EXPECT_FALSE(ReadSmallFileData(&device, root, length, bytes));  // a file-system node holds no data

    // A value that would run into the next record is refused: the record is checked at its own size.
    velta::ByteWriter patch(device.Sector(20), 1024);
    patch.le32(dataAt + 4, 3000);
    patch.le32(dataAt + 16, 2000);
    const std::vector<uint8_t> next(1024, 'N');
    std::memcpy(device.Sector(22), next.data(), next.size());
    EXPECT_FALSE(ReadSmallFileData(&device, node, length, bytes));
    FreeFileTree(root);
}
