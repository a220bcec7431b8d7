// The layout of a boot sector: what each check refuses and the reason the build log gives, and where clusters lie.
#include <gtest/gtest.h>

#include <string>

#include "FatTestSupport.h"
#include "engine/fat/CFATDBR.h"
#include "engine/fat/FatLayout.h"
#include "storage/device/CImageFileDevice.h"
#include "storage/partition/CVolumeLabelReader.h"
#include "support/TestSupport.h"

using namespace velta::test;

namespace {

struct LayoutCase {
    const char* name;
    CraftedVolume volume;
    const char* reason;  // null: the layout is usable for a tree
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class FatLayoutChecks : public ::testing::TestWithParam<LayoutCase> {};

}  // namespace

TEST_P(FatLayoutChecks, RefuseWithTheLoggedReason) {
    const LayoutCase& c = GetParam();
    const velta::Result<FatLayout> layout = CraftedLayout(c.volume);
    if (c.reason == nullptr) {
        ASSERT_TRUE(layout.ok()) << FatLayoutErrorText(layout.error());
    } else {
        ASSERT_FALSE(layout.ok());
        EXPECT_STREQ(FatLayoutErrorText(layout.error()), c.reason);
    }
    // The shape alone holds for every one of them: the label search still runs.
    const std::vector<uint8_t> boot = CraftedBootSector(c.volume);
    EXPECT_TRUE(ReadFatLayout(CFATDBR(boot.data()), 0, FatLayoutCheck::Shape).ok());
}

INSTANTIATE_TEST_SUITE_P(
    Crafted, FatLayoutChecks,
    ::testing::Values(
        // FAT32, FATs of 784 sectors from 32: data at 1600; 784 × 128 entries cover 100350 clusters.
        LayoutCase{"fat32_usable", {kFsFat32, 32, 784, 8, 1600 + 100000ull * 8}, nullptr},
        LayoutCase{"fat32_table_too_small", {kFsFat32, 32, 784, 1, 1600 + 100351}, "cluster count beyond the table"},
        LayoutCase{"fat32_table_just_enough", {kFsFat32, 32, 784, 1, 1600 + 100350}, nullptr},
        LayoutCase{"fat32_no_whole_cluster", {kFsFat32, 32, 784, 8, 1600 + 7}, "cluster count beyond the table"},
        LayoutCase{"fat32_data_at_the_end", {kFsFat32, 32, 784, 8, 1600}, "data area outside the volume"},
        // FAT16 of 12 sectors a FAT (3072 entries), 512 root entries: data at 1 + 24 + 32.
        LayoutCase{"fat16_usable", {kFsFat16, 1, 12, 1, 57 + 3070}, nullptr},
        LayoutCase{"fat16_table_too_small", {kFsFat16, 1, 12, 1, 57 + 3071}, "cluster count beyond the table"},
        // exFAT: one FAT, the heap right after it.
        LayoutCase{"exfat_usable", {kFsExFat, 24, 256, 1, 280 + 200}, nullptr},
        LayoutCase{"exfat_huge_clusters", {kFsExFat, 24, 256, 65536, 280 + 65536ull * 100}, nullptr},
        LayoutCase{"exfat_volume_ends_in_the_fat", {kFsExFat, 24, 256, 1, 100}, "data area outside the volume"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FatLayoutGeometry, SectorsOfTheVolumeAtItsPartitionStart) {
    const velta::Result<FatLayout> fat16 = CraftedLayout({kFsFat16, 1, 12, 4, 57 + 4 * 1000}, 2048);
    ASSERT_TRUE(fat16.ok());
    EXPECT_EQ(fat16->FirstFATSector(), 2048u + 1);
    EXPECT_EQ(fat16->RootSector(), 2048u + 1 + 24);
    EXPECT_EQ(fat16->RootSectors(), 32u);
    EXPECT_EQ(fat16->DataStartSector(), 2048u + 57);
    EXPECT_EQ(fat16->EndSector(), 2048u + 57 + 4000);
    EXPECT_EQ(fat16->ClusterCount(), 1000u);
    EXPECT_EQ(fat16->ClusterBytes(), 2048u);
    EXPECT_EQ(fat16->ClusterToSector(2), 2048u + 57);
    EXPECT_EQ(fat16->ClusterToSector(1001), 2048u + 57 + 999 * 4);
    EXPECT_TRUE(fat16->IsClusterInside(1001));
    EXPECT_FALSE(fat16->IsClusterInside(1002));
    EXPECT_FALSE(fat16->IsClusterInside(1));

    // A partial last cluster is inside, though the count holds whole clusters only.
    const velta::Result<FatLayout> cut = CraftedLayout({kFsFat32, 32, 784, 8, 1600 + 8 * 10 + 3});
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(cut->ClusterCount(), 10u);
    EXPECT_TRUE(cut->IsClusterInside(12));
    EXPECT_FALSE(cut->IsClusterInside(13));
    EXPECT_EQ(cut->RootSectors(), 0u);
    EXPECT_EQ(cut->RootCluster(), 2u);

    EXPECT_EQ(ReadFatLayout(CFATDBR(nullptr), 0).error(), velta::ParseError::BadSignature);
    EXPECT_EQ(FatLayoutErrorText(velta::ParseError::BadSignature), nullptr);
}

TEST(FatLayoutGeometry, BigFat12KeepsItsLabelThoughNoTreeFits) {
    // FAT12 counts only its 16-bit size field, which mkfs.fat leaves 0 past 32 MiB.
    ASSERT_TRUE(ToolsInstalled({"mkfs.fat"}));
    const std::string img = ScratchDir("bigfat12") + "/v.img";
    ASSERT_EQ(RunShell("truncate -s 64M " + img + " && mkfs.fat -F12 -n BIGTWELVE --invariant " + img +
                       " >/dev/null 2>&1"), 0);
    const std::string boot = ReadBytesAt(img, 0, 512);
    const CFATDBR dbr(reinterpret_cast<const uint8_t*>(boot.data()));
    ASSERT_EQ(dbr.GetType(), CFATDBR::kTypeFAT12);
    const velta::Result<FatLayout> tree = ReadFatLayout(dbr, 0);
    ASSERT_FALSE(tree.ok());
    EXPECT_STREQ(FatLayoutErrorText(tree.error()), "data area outside the volume");
    CImageFileDevice device(img.c_str());
    ASSERT_TRUE(device.Open());
    std::string label;
    ASSERT_TRUE(CVolumeLabelReader(&device).FindVolumeLabel(0, dbr, label));
    EXPECT_EQ(label, "BIGTWELVE");
}
