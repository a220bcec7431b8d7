// The whole-disk entries over a 64 MiB disk no volume lies on, presented as a disk: the deep scan's RAW "*" entry
// and the lost-partition fallback cover every sector, last one included. Its image equals the disk byte for byte, a
// picture in the last sector is found by the deep scan, an unreadable last sector is named as any bad sector is,
// and a scan saved when the entry was one sector short still finds its disk.
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "WizardTestSupport.h"
#include "engine/model/CFileNode.h"
#include "engine/model/FileSystemType.h"
#include "engine/model/IFileProperties.h"
#include "support/FailingDiskFile.h"
#include "views/devices/CDeviceSelectView.h"
#include "views/diskimage/CImageDiskMasterDlg.h"
#include "wizard/CCompleteRecoveryPartitionDeviceSelectPage.h"
#include "wizard/CDeviceSelectPage.h"
#include "wizard/CFileSelectController.h"
#include "wizard/CLostRecoveryPartitionDeviceSelectController.h"
#include "wizard/CRecoveryModeSelectController.h"
#include "wizard/state/DeviceMatching.h"

using namespace velta::test;

namespace {

// Builds a 64 MiB disk image with a script, hands it to the wizard's frame as a disk and checks
// what the RAW entry gives for it, above all for sector 131071. The fixture makes a disk for each
// of its tests; StartDeepScan then finds the entry, and ImageTheWholeDisk works on the row it
// found, so it must come second. Image contents are read back through the probe program and
// compared with the source file. The script has its own count of 131072 sectors, which must stay
// equal to this constant. The last test needs neither frame nor disk and compares two records in
// memory.
constexpr uint64_t kDiskSectors = 131072;

// Every sector distinct: its number in each 8-byte word, behind a byte no signature starts with. The last sector
// starts with a small PNG; the file's size goes to the test.
constexpr const char* kMakeDisk = R"(python3 - "$1" <<'PY'
import struct, sys, zlib
sectors = 131072
sector = bytearray(b''.join(bytes([0xA5, w, 0, 0, 0, 0x5A, 0xC3, 0x3C]) for w in range(64)))
with open(sys.argv[1], 'wb') as f:
    for s in range(sectors):
        for i in range(3):
            sector[2 + i::8] = bytes([(s >> (8 * i)) & 0xFF]) * 64
        f.write(sector)
rows = b''.join(b'\0' + bytes((x * 40 + y * 9) & 0xFF for x in range(12)) for y in range(4))
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 4, 4, 8, 2, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b'')
with open(sys.argv[1], 'r+b') as f:
    f.seek((sectors - 1) * 512)
    f.write(png)
print(len(png))
PY
)";

// Finds an open wizard by its type, since the command that opens it gives the test no pointer.
// Hidden windows are passed over, and null means that no visible one exists.
template <class T>
T* ModalWizard() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* wizard = qobject_cast<T*>(w); wizard != nullptr && wizard->isVisible()) return wizard;
    }
    return nullptr;
}

std::string NodeName(const CFileNode* node) {
    const IFileProperties* p = node != nullptr ? node->GetProperties() : nullptr;
    if (p == nullptr || p->GetName() == nullptr) return {};
    // A stored length of 0 means the name is measured up to its NUL. Any other length is an upper
    // limit, so the read stays inside it even when no NUL follows.
    const size_t length = p->GetNameLength() != 0 ? strnlen(p->GetName(), p->GetNameLength()) : std::strlen(p->GetName());
    return std::string(p->GetName(), length);
}

// Walks the tree depth first and gives one size per file. A directory adds only what lies below
// it, and a file without properties adds nothing. The node itself must not be null.
void CollectSizes(const CFileNode* node, std::vector<int64_t>& out) {
    for (const CFileNode* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        if (c->IsDirectory()) CollectSizes(c, out);
        else if (c->GetProperties() != nullptr) out.push_back(c->GetProperties()->GetFileSize());
    }
}

class WholeDiskEntry : public WizardFrameTest {
protected:
    void SetUp() override {
        dir = ScratchDir("whole-disk");
        disk = dir + "/disk.img";
        WriteFileBytes(dir + "/make-disk.sh", kMakeDisk);
        std::string size;
        // The script's only output is the PNG's length, which becomes pngSize. A failed script
        // ends the setup here, before its output is parsed as a number.
        ASSERT_EQ(RunShell("bash '" + dir + "/make-disk.sh' '" + disk + "'", &size), 0);
        pngSize = std::stoll(size);
    }
    void StartDeepScan(const std::string& disks) {
        StartFrame(disks);
        Click(Find<QWidget>(&Sheet().ModePage(), 1001));
        ASSERT_EQ(Sheet().CurrentIndex(), kPageCompletePartitionSelect);
        CDeviceSelectView& rows = Sheet().CompletePage().DeviceView();
        for (int i = 0; i < rows.GetRowCount(); ++i) {
            auto* entry = static_cast<DeviceListItem*>(rows.GetRowData(i));
            // The row is recognised by its letter, not by its position, and both the row number
            // and the entry are kept: the number for selecting it, the entry for reading its
            // extents.
            if (entry != nullptr && entry->driveLetter == '*') {
                wholeRow = i;
                whole = entry;
            }
        }
        ASSERT_NE(whole, nullptr) << "the disk is listed as one RAW entry";
    }
    // The creation wizard over the selected row, simple route, to its last page.
    void ImageTheWholeDisk(const std::string& edi) {
        Sheet().CompletePage().DeviceView().SelectRow(wholeRow);
        // The timer has to be set before the command is sent: the wizard is modal, so SendCommand
        // returns only once it has closed. The queued lambda runs inside the wizard's own event
        // loop and drives it from there.
        QTimer::singleShot(0, [&] {
            CImageDiskMasterDlg* wizard = ModalWizard<CImageDiskMasterDlg>();
            ASSERT_NE(wizard, nullptr);
            wizard->Next();
            wizard->PathPage().SetPath(edi);
            wizard->Next();
            wizard->Next();
            // Three Next calls with the path set after the first must end on the done page. If
            // they don't, the last message shown is printed, as it usually tells why.
            ASSERT_EQ(wizard->CurrentPage(), CImageDiskMasterDlg::kPageDone) << (messages.empty() ? "" : messages.back());
            // Copied into the fixture because the tests check the text after the wizard has ended.
            unreadableText = wizard->DonePage().GetItemText(velta::res::image_success::kUnreadable);
            wizard->DonePage().SetOpen(false);
            wizard->Next();
        });
        Sheet().CompletePage().SendCommand(CDeviceSelectPage::kCreateImage);
    }

    std::string dir, disk, unreadableText;
    int64_t pngSize = 0;
    int wholeRow = -1;
    // Borrowed from the row data of the device list; the fixture doesn't own it and must not
    // delete it.
    DeviceListItem* whole = nullptr;
};

}  // namespace

TEST_F(WholeDiskEntry, ItsImageIsTheDiskByteForByteLastSectorIncluded) {
    StartDeepScan(disk);
    ASSERT_NE(whole->device, nullptr);
    EXPECT_EQ(whole->device->GetTotalSectors(), kDiskSectors);
    EXPECT_EQ(whole->extents[0].startSector, 0u);
    EXPECT_EQ(whole->extents[0].sectorCount, kDiskSectors);
    const std::string edi = dir + "/whole.edi";
    ImageTheWholeDisk(edi);
    EXPECT_EQ(unreadableText, "");
    // The pipe's exit status is that of cmp, which fails on a differing byte and also when one
    // side ends early. An image one sector short would therefore fail here too.
    EXPECT_EQ(RunShell("'" + ProbePath() + "' image-read '" + edi + "' | cmp - '" + disk + "'"), 0);
}

TEST_F(WholeDiskEntry, TheDeepScanFindsAPictureInTheLastSector) {
    StartDeepScan(disk);
    Sheet().CompletePage().DeviceView().SelectRow(wholeRow);
    Click(SheetItem(CWizardSheet::kNext));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect) << (messages.empty() ? "" : messages.back());
    const CFileSystemNode* root = CFileSelectController::GetInstance()->Tree();
    ASSERT_NE(root, nullptr);
    // Only the root's direct children are searched for the folder, and a missing one leaves raw
    // null for the check after the loop.
    const CFileNode* raw = root->GetFirstChild();
    while (raw != nullptr && NodeName(raw) != "Raw Files") raw = raw->GetNextSibling();
    ASSERT_NE(raw, nullptr);
    std::vector<int64_t> sizes;
    CollectSizes(raw, sizes);
    // The size stands for the picture: to match, the scan must have found its start and its exact
    // end, not run on through the filler bytes behind it.
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), pngSize), sizes.end()) << "the PNG in the last sector";
    // The controller is a single shared instance, so the scan would outlast this test. Root and
    // raw must not be used after this call.
    CFileSelectController::GetInstance()->Reset();
}

TEST_F(WholeDiskEntry, AnUnreadableLastSectorIsNamedAsAnyBadSector) {
    const std::string skip = FailingDiskSkipReason();
    if (!skip.empty()) GTEST_SKIP() << skip;
    // The pair is a first sector and a count: sector 131071, one sector long.
    FailingDiskFile failing(dir, disk, {{kDiskSectors - 1, 1}});
    ASSERT_FALSE(failing.Path().empty()) << failing.Error();
    StartDeepScan(failing.Path());
    const std::string edi = dir + "/failing.edi";
    ImageTheWholeDisk(edi);
    EXPECT_EQ(unreadableText, "1 sectors could not be read: the Disk Image holds zeros in their place.");
    ASSERT_EQ(RunShell("'" + ProbePath() + "' image-read '" + edi + "' > '" + edi + ".raw'"), 0);
    const std::string read = ReadFileBytes(edi + ".raw"), want = ReadFileBytes(disk);
    ASSERT_EQ(read.size(), want.size());
    // 131071 * 512 = 67108352, the offset of the last 512 bytes. The size check above keeps both
    // the compare and the substr within the data.
    const size_t lastAt = (kDiskSectors - 1) * 512;
    // Compared to a bool because EXPECT_EQ on the strings would print 64 MiB of bytes on a
    // failure.
    EXPECT_TRUE(read.compare(0, lastAt, want, 0, lastAt) == 0) << "every sector before the last as the disk holds it";
    EXPECT_EQ(read.substr(lastAt), std::string(512, '\0')) << "zeros for the unreadable one";
}

TEST_F(WholeDiskEntry, TheLostPartitionFallbackCoversEverySector) {
    StartFrame(disk);
    // The mode comes first, since GoNext picks the page that belongs to it.
    CRecoveryModeSelectController::GetInstance()->SetMode(kModeLost);
    CRecoveryModeSelectController::GetInstance()->GoNext();
    ASSERT_EQ(Sheet().CurrentIndex(), kPageLostDiskSelect);
    Sheet().LostDiskPage().DeviceView().SelectRow(0);
    Click(SheetItem(CWizardSheet::kNext));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageLostPartitionSelect) << (messages.empty() ? "" : messages.back());
    const FoundPartitionList& found = CLostRecoveryPartitionDeviceSelectController::GetInstance()->FoundPartitions();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->fileSystemType, static_cast<uint32_t>(kFsRaw));
    EXPECT_EQ(found[0]->start, 0u);
    EXPECT_EQ(found[0]->sectors, kDiskSectors);
    ASSERT_NE(found[0]->partitionDevice, nullptr);
    // Fatal, so that the read of sector 131071 below is tried only on a device that has it.
    ASSERT_EQ(found[0]->partitionDevice->GetTotalSectors(), kDiskSectors);
    std::string last(512, '\0');
    ASSERT_TRUE(found[0]->partitionDevice->ReadSectors(last.data(), kDiskSectors - 1, 1));
    EXPECT_EQ(last, ReadFileBytes(disk).substr((kDiskSectors - 1) * 512));
}

// A scan saved when the whole-disk entry stopped one sector short of the disk still finds the entry; no other
// count does, and no other entry takes a count one short.
TEST(WholeDiskRecords, AStateSavedOneSectorShortStillFindsItsDisk) {
    DeviceListItem present;
    present.kind = kDeviceEntryVolume;
    present.driveLetter = '*';
    present.fileSystemType = kFsRaw;
    // Both records carry the same placeholder for the disk, so the sector count is the one thing
    // that differs in the checks below.
    present.extents[0] = {0, kDiskSectors, StoredDiskPlaceholder()};
    DeviceListItem stored = present;
    EXPECT_TRUE(SameVolumeLayout(stored, present));
    // 131071 against 131072 is accepted; 131070 and 131073 are refused further down, so the
    // tolerance is exactly one sector and only downwards.
    stored.extents[0].sectorCount = kDiskSectors - 1;
    EXPECT_TRUE(SameVolumeLayout(stored, present)) << "saved before the entry covered the last sector";
    stored.extents[0].sectorCount = kDiskSectors - 2;
    EXPECT_FALSE(SameVolumeLayout(stored, present));
    stored.extents[0].sectorCount = kDiskSectors + 1;
    EXPECT_FALSE(SameVolumeLayout(stored, present));
    DeviceListItem volume = present;
    // Letter and file system change together, so this shows that the tolerance ends at an ordinary
    // volume, not which of the two fields decides it.
    volume.driveLetter = 'C';
    volume.fileSystemType = kFsFat32;
    stored = volume;
    stored.extents[0].sectorCount = kDiskSectors - 1;
    EXPECT_FALSE(SameVolumeLayout(stored, volume)) << "a volume's extent is its own";
}
