// The wizard on a disk pulled out while it is read: the lost-partition search, the deleted-file page's tree build
// and the trees of a deep scan's candidates each tell the user once how far the disk answered, show what they
// found, and never fall back to a whole-disk partition or to "no deleted files" in its place.
#include <QApplication>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "WizardTestSupport.h"
#include "engine/model/CFileNode.h"
#include "engine/model/FileSystemType.h"
#include "engine/model/IFileProperties.h"
#include "engine/search/FoundPartition.h"
#include "storage/device/DeviceListItem.h"
#include "storage/device/DiskListItem.h"
#include "support/MemoryDevice.h"
#include "wizard/CCompleteRecoveryPartitionDeviceSelectController.h"
#include "wizard/CCompleteRecoveryScanPartitionDeviceSelectController.h"
#include "wizard/CDeleteRecoveryPartitionDeviceSelectController.h"
#include "wizard/CFileSelectController.h"
#include "wizard/CLostRecoveryDiskDeviceSelectController.h"
#include "wizard/CLostRecoveryPartitionDeviceSelectController.h"
#include "wizard/CLostRecoveryPartitionDeviceSelectPage.h"

using namespace velta::test;

namespace {

// Each test hands the wizard an in-memory copy of a disk, or of its FAT32 volume, sets the sector
// from which it stops answering and presses Next. The tests then check for a single message naming
// how far the disk answered, a bounded number of reads after that, the page reached and what was
// found before the loss. SetUp works out the cut points from the layout manifest and the FAT boot
// sector. Tree flattens the file tree into one path per line, folders ending in a slash, so that a
// test can search it as text.
std::string Tree(const CFileNode* node, const std::string& prefix = "") {
    std::string out;
    if (node == nullptr) return out;
    for (const CFileNode* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        const IFileProperties* p = c->GetProperties();
        const std::string path = prefix + (p != nullptr ? std::string(p->NameText()) : "");
        out += path + (c->IsDirectory() ? "/" : "") + "\n";
        out += Tree(c, path + "/");
    }
    return out;
}

class PulledOutDiskFlow : public WizardFrameTest {
protected:
    void SetUp() override {
        std::string why;
        const std::string fixture = CachedFixture("make-unplugged-disk.sh", "", "unplugged-disk", why);
        ASSERT_FALSE(fixture.empty()) << why;
        image = fixture + "/disk.img";
        bytes = ReadFileBytes(image);
        for (const auto& row : ReadManifest(fixture + "/layout")) layout.push_back(row);
        // The rows are indexed below, the first for the FAT volume and the second for the NTFS
        // one, so both must be there.
        ASSERT_EQ(layout.size(), 2u);
        fatStart = std::stoull(layout[0][1]);
        fatSectors = std::stoull(layout[0][2]);
        fatTable = std::stoull(layout[0][4]);
        ntfsStart = std::stoull(layout[1][1]);
        const auto* boot = reinterpret_cast<const uint8_t*>(bytes.data() + fatStart * kSectorSize);
        // The FAT32 boot sector keeps the sectors per FAT in bytes 36 to 39, lowest byte first: F0
        // 03 00 00 is 0x3F0, or 1008. The top byte is widened before its shift, as a value of 0x80
        // or more would otherwise reach the sign bit of an int.
        const uint64_t perFat = boot[36] | boot[37] << 8 | boot[38] << 16 | static_cast<uint64_t>(boot[39]) << 24;
        // The data area follows the two copies of the FAT, and the cut lies three sectors into it.
        // With the table at sector 2080 and 1008 sectors per copy that is 2080 + 2016 + 3 = 4099.
        lastFolder = fatTable + 2 * perFat + 3;
        StartFrame(image);
    }
    // The controllers live on after the test: they let go of the devices and entries given to them here.
    void TearDown() override {
        // The devices and entries are members of the fixture and are destroyed after TearDown, so
        // a pointer left in one of these singletons would dangle in the next test.
        CFileSelectController::GetInstance()->Reset();
        CLostRecoveryPartitionDeviceSelectController::GetInstance()->Reset();
        CLostRecoveryDiskDeviceSelectController::GetInstance()->Reset();
        CDeleteRecoveryPartitionDeviceSelectController::GetInstance()->Reset();
        CCompleteRecoveryScanPartitionDeviceSelectController::GetInstance()->Reset();
        CCompleteRecoveryPartitionDeviceSelectController::GetInstance()->Reset();
        WizardFrameTest::TearDown();
    }
    std::string GoneText(uint64_t sector) const {
        // 2048 sectors of 512 bytes make 1 MB, and the division rounds down: sector 5000 reads as
        // 2 MB, sector 1024 as 0 MB.
        return "The device stopped answering after " + std::to_string(sector / 2048) + " MB. Was it removed?";
    }

    std::string image, bytes;
    std::vector<std::vector<std::string>> layout;
    // What the pages were given outlives the frame, which may still point at it until it goes.
    std::deque<MemoryDevice> disks;
    // Deques, because emplace_back leaves references to earlier elements valid: each entry holds a
    // pointer to its disk, and each row a pointer to its entry, while later cases add more.
    std::deque<DiskListItem> diskEntries;
    std::deque<DeviceListItem> volumeEntries;
    // Sector numbers counted from the start of the whole disk, except fatSectors, which is a
    // length. A test that uses the FAT volume alone subtracts fatStart.
    uint64_t fatStart = 0, fatSectors = 0, fatTable = 0, ntfsStart = 0, lastFolder = 0;
};

TEST_F(PulledOutDiskFlow, TheLostPartitionSearchSaysTheDiskWentAndListsWhatItFound) {
    struct Case {
        const char* name;
        uint64_t goneFrom;
        int page;
        int rows;  // on the found-partition page
    };
    // Gone inside the NTFS volume, the FAT one was found before; gone at the first probe that reaches 1024, there
    // is nothing, and no whole-disk partition in its place.
    const Case cases[] = {{"gone inside the NTFS volume", ntfsStart + 16, kPageLostPartitionSelect, 1},
                          {"gone before any partition", 1024, kPageLostDiskSelect, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Click(Find<QWidget>(&Sheet().ModePage(), 1002));
        ASSERT_EQ(Sheet().CurrentIndex(), kPageLostDiskSelect);
        MemoryDevice& disk = disks.emplace_back(bytes);
        disk.GoneFrom(c.goneFrom);
        // A disk of no enumeration: no volume of the system lies on it.
        DiskListItem& entry = diskEntries.emplace_back();
        entry.kind = kDiskEntryDisk;
        entry.device = &disk;
        entry.tracksPerCylinder = 255;
        std::snprintf(entry.description, sizeof entry.description, "pulled out");
        CDeviceSelectView& rows = Sheet().LostDiskPage().DeviceView();
        rows.AddDeviceRow({0, entry.description, disk.GetTotalSectors(), "", &entry});
        // The new row is the last one, after those the page lists by itself.
        rows.SelectRow(rows.GetRowCount() - 1);
        // Emptied just before Next, so that comparing the whole list below demands exactly one
        // message from this step.
        messages.clear();
        Click(SheetItem(CWizardSheet::kNext));
        ASSERT_TRUE(disk.GoneAtSector().has_value());
        // The text is built from the sector the device recorded, not from goneFrom, since a read
        // need not begin exactly at the cut.
        EXPECT_EQ(messages, std::vector<std::string>{GoneText(*disk.GoneAtSector())});
        // The search must give up soon after the loss instead of probing the rest of the disk; 64
        // reads are the most it may still try.
        EXPECT_LE(disk.ReadsAfterGone(), 64u);
        ASSERT_EQ(Sheet().CurrentIndex(), c.page);
        if (c.page == kPageLostPartitionSelect) {
            auto* page = static_cast<CLostRecoveryPartitionDeviceSelectPage*>(Sheet().Page(kPageLostPartitionSelect));
            ASSERT_EQ(page->DeviceView().GetRowCount(), c.rows);
            const auto* found = static_cast<const FoundPartition*>(page->DeviceView().GetRowData(0));
            ASSERT_NE(found, nullptr);
            // The partition is found at its place on the whole disk, so its start is compared
            // without any shift.
            EXPECT_EQ(found->start, fatStart);
            EXPECT_EQ(found->fileSystemType, static_cast<uint32_t>(kFsFat32));
        }
        // Back to the mode page, where the next case begins with its click.
        Click(SheetItem(CWizardSheet::kHome));
    }
}

TEST_F(PulledOutDiskFlow, TheDeletedFilePageSaysTheDiskWentAndShowsTheFilesReadBefore) {
    struct Case {
        const char* name;
        uint64_t goneFrom;
        int page;
    };
    // With the cut in the last folder, the FAT and the folders before it are readable, so a tree
    // is shown. With the cut eight sectors into the FAT no tree is shown, and the wizard stays on
    // the partition page.
    const Case cases[] = {{"gone in the last folder", lastFolder, kPageFileSelect},
                          {"gone inside the FAT", fatTable + 8, kPageDeletePartitionSelect}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Click(Find<QWidget>(&Sheet().ModePage(), 1000));
        ASSERT_EQ(Sheet().CurrentIndex(), kPageDeletePartitionSelect);
        // The FAT volume alone, as the page lists a volume: its sectors counted from its start.
        MemoryDevice& disk = disks.emplace_back(bytes.substr(fatStart * kSectorSize, fatSectors * kSectorSize));
        // The cut moves with the volume: with the volume at sector 2048 and the table at 2080,
        // disk sector 2088 becomes sector 40 here.
        disk.GoneFrom(c.goneFrom - fatStart);
        DeviceListItem& entry = volumeEntries.emplace_back();
        entry.kind = kDeviceEntryImage;
        entry.device = &disk;
        // Filled in by hand, as this entry does not come from the system's own list of volumes.
        entry.guessedFileSystemType = kFsFat32;
        CDeviceSelectView& rows = Sheet().DeletePage().DeviceView();
        rows.AddDeviceRow({0, "pulled out", fatSectors, "", &entry});
        rows.SelectRow(rows.GetRowCount() - 1);
        messages.clear();
        Click(SheetItem(CWizardSheet::kNext));
        ASSERT_TRUE(disk.GoneAtSector().has_value());
        EXPECT_EQ(messages, std::vector<std::string>{GoneText(*disk.GoneAtSector())});
        EXPECT_LE(disk.ReadsAfterGone(), 64u);
        ASSERT_EQ(Sheet().CurrentIndex(), c.page);
        if (c.page == kPageFileSelect) {
            const std::string tree = Tree(CFileSelectController::GetInstance()->Tree());
            // The # stands where the first letter was, which FAT overwrites when a file is
            // deleted.
            EXPECT_NE(tree.find("Photos/#.BIN\n"), std::string::npos) << tree;
            EXPECT_NE(tree.find("Notes/#.TXT\n"), std::string::npos) << tree;
            // This file lies beyond the cut, so finding it would mean the disk had not been lost
            // where the case intends.
            EXPECT_EQ(tree.find("#.DAT"), std::string::npos) << tree;
            // Lets go of this case's tree before the next case loads its own disk.
            CFileSelectController::GetInstance()->Reset();
        }
        Click(SheetItem(CWizardSheet::kHome));
    }
}

TEST_F(PulledOutDiskFlow, TheTreeOfADeepScanCandidateSaysTheDiskWentAndShowsTheFoldersReadBefore) {
    Click(Find<QWidget>(&Sheet().ModePage(), 1001));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompletePartitionSelect);
    // The card is scanned whole, and pulled out before its candidate's tree is read.
    MemoryDevice& card = disks.emplace_back(bytes.substr(fatStart * kSectorSize, fatSectors * kSectorSize));
    DeviceListItem& entry = volumeEntries.emplace_back();
    entry.kind = kDeviceEntryImage;
    entry.device = &card;
    entry.guessedFileSystemType = kFsFat32;
    CDeviceSelectView& rows = Sheet().CompletePage().DeviceView();
    rows.AddDeviceRow({0, "pulled out", fatSectors, "", &entry});
    rows.SelectRow(rows.GetRowCount() - 1);
    messages.clear();
    Click(SheetItem(CWizardSheet::kNext));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompleteScanPartitionSelect) << (messages.empty() ? "" : messages.back());
    // The scan itself ran on a disk that answered throughout. The list is not emptied again, so
    // the message checked further down can only come from reading the tree.
    EXPECT_TRUE(messages.empty());
    // Set between the two presses of Next: any earlier and the loss would hit the scan, any later
    // and the tree would already be read.
    card.GoneFrom(lastFolder - fatStart);
    Click(SheetItem(CWizardSheet::kNext));
    ASSERT_TRUE(card.GoneAtSector().has_value());
    EXPECT_EQ(messages, std::vector<std::string>{GoneText(*card.GoneAtSector())});
    EXPECT_LE(card.ReadsAfterGone(), 64u);
    ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect);
    const std::string tree = Tree(CFileSelectController::GetInstance()->Tree());
    EXPECT_NE(tree.find("Photos/A.BIN\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("Notes/D.TXT\n"), std::string::npos) << tree;
    // The file past the cut is missing while those in the folders read earlier are listed, so a
    // partial tree is kept and not thrown away.
    EXPECT_EQ(tree.find("C.BIN"), std::string::npos) << tree;
}

}  // namespace
