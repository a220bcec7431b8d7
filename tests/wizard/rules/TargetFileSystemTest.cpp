// Free space against what the ticked files need, the NTFS test of a target, and the encrypted-files verdict.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "engine/model/CFileNode.h"
#include "engine/model/CRAWFileProperties.h"
#include "engine/model/IFileProperties.h"
#include "support/TestSupport.h"
#include "wizard/rules/DeletedFilesTree.h"
#include "wizard/rules/TargetFileSystem.h"

namespace {

// A TargetFileSystem value, filled by hand or read from a real folder, is put through three
// decisions: whether the needed bytes fit, whether the target is NTFS, and whether ticked
// encrypted files may go there. The free-space and encryption checks take a reader function, so a
// test can hand them a prepared answer for a path that need not exist. The encryption check also
// depends on the file tree, whose check marks tell it whether anything encrypted is selected at
// all.
TEST(TargetFileSystem, TheTickedBytesMustFitInTheSpaceFreeToTheUser) {
    // Zero bytes fit even where the file system reports an error, while for one byte the error
    // outweighs the terabyte it claims to have free. The limit is inclusive: 4096 fits in 4096,
    // and 4097 does not.
    const struct {
        const char* name;
        uint64_t needed;
        int error;
        uint64_t available;
        bool fits;
    } rows[] = {
        {"nothing to write", 0, 0, 0, true},
        {"nothing to write on a file system that cannot say", 0, EIO, 0, true},
        {"exactly the free space", 4096, 0, 4096, true},
        {"one byte more", 4097, 0, 4096, false},
        {"a file system that cannot say", 1, EIO, 1ull << 40, false},
        {"huge figures", UINT64_MAX, 0, UINT64_MAX, true},
    };
    for (const auto& row : rows) {
        TargetFileSystem t;
        t.error = row.error;
        t.availableBytes = row.available;
        EXPECT_EQ(HasEnoughFreeSpace(row.needed, t), row.fits) << row.name;
        // The same figures go through the path-based check as well, which must agree with the
        // direct one.
        EXPECT_EQ(CheckFreeSpace("/any", row.needed, [&t](const std::string&) { return t; }), row.fits) << row.name;
    }
}

TEST(TargetFileSystem, TheRealFileSystemReportsTheSpaceFreeToTheUser) {
    const std::string dir = velta::test::ScratchDir("FreeSpace");
    const TargetFileSystem t = ReadTargetFileSystem(dir);
    ASSERT_EQ(t.error, 0);
    EXPECT_FALSE(t.readOnly);
    EXPECT_GT(t.availableBytes, 0u);
    EXPECT_FALSE(t.mountType.empty());
    EXPECT_TRUE(CheckFreeSpace(dir, 1));
    // The extra terabyte keeps the request too large even if other programs free space between the
    // two readings.
    EXPECT_FALSE(CheckFreeSpace(dir, t.availableBytes + (1ull << 40)));
    EXPECT_EQ(ReadTargetFileSystem("/no/such").error, ENOENT);
    EXPECT_FALSE(CheckFreeSpace("/no/such", 1));
}

TEST(TargetFileSystem, NtfsIsKnownByMagicOrMountType) {
    // Either sign is enough: "ntfs3" counts with a magic of 0. The two rows with magic 0x65735546
    // differ only in mount type, so for that magic the ".ntfs-3g" suffix decides.
    const struct {
        uint64_t magic;
        const char* type;
        bool ntfs;
    } rows[] = {
        {0x7366746e, "ntfs3", true}, {0x5346544e, "ntfs", true}, {0, "ntfs3", true},
        {0x65735546, "fuseblk.ntfs-3g", true}, {0x65735546, "fuseblk", false}, {0xEF53, "ext4", false},
        {0x4d44, "vfat", false},
    };
    for (const auto& row : rows) {
        TargetFileSystem t;
        t.magic = row.magic;
        t.mountType = row.type;
        EXPECT_EQ(IsNtfsTarget(t), row.ntfs) << row.type;
    }
}

TEST(TargetFileSystem, TickedEncryptedFilesNeedAnNtfsTarget) {
    FileTreeHandle<CFileSystemNode> root(CreateRootNode());
    CRAWFileProperties* p = CreateRAWFileProperties();
    p->SetName("secret.doc");
    p->SetAttributes(kAttrEncrypted);
    p->SetFileSize(10);
    CFileNode* file = CreateFileNode();
    file->SetProperties(p);
    root->AddChild(file);
    root->RecomputeStatistics();
    TargetFileSystem ext4;
    ext4.mountType = "ext4";
    TargetFileSystem ntfs;
    // The mount type stays unset here, so the magic alone has to identify NTFS.
    ntfs.magic = 0x7366746e;
    TargetFileSystem unknown;
    unknown.error = EIO;
    // The inner lambda copies the target, so each reader owns its answer and does not depend on
    // the reference passed in.
    auto reader = [](const TargetFileSystem& t) { return [t](const std::string&) { return t; }; };

    EXPECT_EQ(CheckEncryptedTarget(root.get(), "/out", reader(ext4)), EncryptedTargetVerdict::kAccepted)
        << "nothing encrypted is ticked";
    root->ToggleCheck(file, false);
    EXPECT_EQ(CheckEncryptedTarget(root.get(), "/out", reader(ext4)), EncryptedTargetVerdict::kNeedsNtfs);
    EXPECT_EQ(CheckEncryptedTarget(root.get(), "/out", reader(ntfs)), EncryptedTargetVerdict::kAccepted);
    // A target that cannot be read is accepted here; the NTFS demand is made only when the file
    // system is known to be something else.
    EXPECT_EQ(CheckEncryptedTarget(root.get(), "/out", reader(unknown)), EncryptedTargetVerdict::kAccepted);
    // A missing tree has its own verdict, so callers can tell it from a tree with nothing
    // encrypted ticked.
    EXPECT_EQ(CheckEncryptedTarget(nullptr, "/out", reader(ext4)), EncryptedTargetVerdict::kNoStatistics);
}

}  // namespace
