// The disk-image wizards from the device page of Deleted File Recovery, over a partitioned FAT32 disk presented as
// a disk: both routes of the creation wizard image the volume so that the image reads back (velta-probe
// image-read) identical to the partition's bytes; the open-image wizard opens one after its slice moved, relocates
// the slice, lists the image, and the image is scanned like the volume; the lost-disk page images the whole disk
// and its image is searched as the disk is.
#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <regex>
#include <tuple>

#include "WizardTestSupport.h"
#include "support/FailingDiskFile.h"
#include "engine/model/CFileNode.h"
#include "views/devices/CDeviceSelectView.h"
#include "views/diskimage/CImageDiskMasterDlg.h"
#include "views/diskimage/COpenDiskImageMasterDlg.h"
#include "wizard/CDeleteRecoveryPartitionDeviceSelectController.h"
#include "wizard/CDeleteRecoveryPartitionDeviceSelectPage.h"
#include "wizard/CDeviceSelectPage.h"
#include "wizard/CLostRecoveryDiskDeviceSelectController.h"
#include "wizard/CLostRecoveryDiskDeviceSelectPage.h"
#include "wizard/CLostRecoveryPartitionDeviceSelectController.h"
#include "wizard/CRecoveryModeSelectController.h"

namespace fs = std::filesystem;
using namespace velta::test;

namespace {

constexpr uint64_t kPartitionStart = 2048;
constexpr uint64_t kPartitionSectors = 131072;

class ScriptedChooser : public velta::ui::IFileChooser {
public:
    std::string OpenFile(QWidget*, const std::string&, const std::string&, const std::string&) override { return open; }
    std::string SaveFile(QWidget*, const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string BrowseForFolder(QWidget*, const std::string&, const std::string&) override { return {}; }
    std::string open;
};

template <class T>
T* ModalWizard() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* wizard = qobject_cast<T*>(w); wizard != nullptr && wizard->isVisible()) return wizard;
    }
    return nullptr;
}

class DiskImageEndToEnd : public WizardFrameTest {
protected:
    void SetUp() override {
        std::string why;
        fixture = CachedFixture("make-deleted-files-disks.sh", "fat32", "deleted-files-fat32", why);
        ASSERT_FALSE(fixture.empty()) << why;
        StartFrame(fixture + "/fat32.img");
        dir = ScratchDir("diskimage-e2e");
        chooser = std::make_shared<ScriptedChooser>();
        velta::ui::SetFileChooser(chooser);
        volume = dir + "/volume.raw";
        ASSERT_EQ(RunShell(CopyVolume(volume)), 0);
        Click(Find<QWidget>(&Sheet().ModePage(), 1000));
        ASSERT_EQ(Sheet().CurrentIndex(), kPageDeletePartitionSelect);
    }
    void TearDown() override {
        velta::ui::SetFileChooser(nullptr);
        WizardFrameTest::TearDown();
    }
    CDeviceSelectView& Rows() { return Sheet().DeletePage().DeviceView(); }
    // The partition's sectors of the fixture, as a file.
    std::string CopyVolume(const std::string& to) const {
        return "dd if='" + fixture + "/fat32.img' of='" + to + "' bs=512 skip=" + std::to_string(kPartitionStart) +
               " count=" + std::to_string(kPartitionSectors) + " status=none";
    }
    // Every sector the image reads back (through velta-probe) equals the volume's (or the file's): cmp of the two.
    ::testing::AssertionResult ReadsBackAsVolume(const std::string& edi) { return ReadsBackAs(edi, volume); }
    ::testing::AssertionResult ReadsBackAs(const std::string& edi, const std::string& source) {
        const std::string raw = edi + ".raw";
        if (RunShell("'" + ProbePath() + "' image-read '" + edi + "' > '" + raw + "'") != 0) {
            return ::testing::AssertionFailure() << "image-read failed on " << edi;
        }
        if (RunShell("cmp -s '" + raw + "' '" + source + "'") != 0) return ::testing::AssertionFailure() << raw << " differs";
        return ::testing::AssertionSuccess();
    }
    // Runs the creation wizard from the page's Disk Image command on the selected row.
    void CreateImage(const std::function<void(CImageDiskMasterDlg&)>& script, bool list = true) {
        CreateImageFrom(Sheet().DeletePage(), script, list);
    }
    void CreateImageFrom(CDeviceSelectPage& page, const std::function<void(CImageDiskMasterDlg&)>& script, bool list) {
        QTimer::singleShot(0, [&] {
            CImageDiskMasterDlg* wizard = ModalWizard<CImageDiskMasterDlg>();
            ASSERT_NE(wizard, nullptr);
            script(*wizard);
            ASSERT_EQ(wizard->CurrentPage(), CImageDiskMasterDlg::kPageDone) << (messages.empty() ? "" : messages.back());
            wizard->DonePage().SetOpen(list);
            wizard->Next();
        });
        page.SendCommand(CDeviceSelectPage::kCreateImage);
    }
    // Opens path with the open-image wizard of page, its slices all found.
    void OpenImageFrom(CDeviceSelectPage& page, const std::string& path) {
        QTimer::singleShot(0, [&] {
            COpenDiskImageMasterDlg* wizard = ModalWizard<COpenDiskImageMasterDlg>();
            ASSERT_NE(wizard, nullptr);
            wizard->Next();
            wizard->PathPage().SetPath(path);
            wizard->Next();
            ASSERT_EQ(wizard->CurrentPage(), COpenDiskImageMasterDlg::kPageDone);
            wizard->Next();
        });
        page.SendCommand(CDeviceSelectPage::kOpenImage);
    }

    std::string fixture;
    std::string dir;
    std::string volume;
    std::shared_ptr<ScriptedChooser> chooser;
};

TEST_F(DiskImageEndToEnd, BothRoutesImageTheVolumeExactly) {
    ASSERT_EQ(Rows().GetRowCount(), 1);
    Rows().SelectRow(0);
    CreateImage([&](CImageDiskMasterDlg& w) {
        EXPECT_EQ(w.SourceCaption(), "TESTVOL (C:\\ FAT32)");
        w.Next();
        w.PathPage().SetPath(dir + "/simple");
        w.Next();
        w.Next();
    });
    ASSERT_EQ(Rows().GetRowCount(), 2) << "the image is listed";
    EXPECT_TRUE(ReadsBackAsVolume(dir + "/simple.edi"));
    EXPECT_EQ(ReadFileBytes(dir + "/simple.edp"), dir + "/simple.part0.edf\r\n") << "64 MiB fit one slice";

    Rows().SelectRow(0);
    CreateImage([&](CImageDiskMasterDlg& w) {
        w.ModePage().SetAdvanced(true);
        w.Next();
        w.AdPathPage().SetPath(dir + "/advanced.edi");
        w.AdPathPage().SetCompress(true, 2);
        w.AdPathPage().SetSplit(true, 3);
        w.Next();
        w.Next();
        EXPECT_EQ(w.SummaryPage().GetItemText(velta::res::image_summary::kLevel), "Maximum");
        w.Next();
    });
    ASSERT_EQ(Rows().GetRowCount(), 3);
    EXPECT_TRUE(ReadsBackAsVolume(dir + "/advanced.edi"));
    EXPECT_EQ(ReadFileBytes(dir + "/advanced.edp"), dir + "/advanced.part0.edf\r\n") << "64 MiB in slices of 640 MiB";
    ASSERT_EQ(RunShell(CopyVolume(dir + "/after.raw")), 0);
    EXPECT_EQ(RunShell("cmp -s '" + dir + "/after.raw' '" + volume + "'"), 0) << "the source was never written";
}

TEST_F(DiskImageEndToEnd, AnImageWhoseSliceMovedIsRelocatedListedAndScanned) {
    Rows().SelectRow(0);
    CreateImage([&](CImageDiskMasterDlg& w) {
        w.Next();
        w.PathPage().SetPath(dir + "/card.edi");
        w.Next();
        w.Next();
    });
    // The first listing is taken out again, so the image is opened afresh.
    Rows().SelectRow(1);
    CDeleteRecoveryPartitionDeviceSelectController* devices = CDeleteRecoveryPartitionDeviceSelectController::GetInstance();
    ASSERT_TRUE(devices->SelectCurrentDevice());
    devices->RemoveImageEntry();
    ASSERT_EQ(Rows().GetRowCount(), 1);
    fs::create_directories(dir + "/moved");
    const std::string moved = dir + "/moved/card.part0.edf";
    fs::rename(dir + "/card.part0.edf", moved);
    chooser->open = moved;
    QTimer::singleShot(0, [&] {
        COpenDiskImageMasterDlg* wizard = ModalWizard<COpenDiskImageMasterDlg>();
        ASSERT_NE(wizard, nullptr);
        wizard->Next();
        wizard->PathPage().SetPath(dir + "/card.edi");
        wizard->Next();
        ASSERT_EQ(wizard->CurrentPage(), COpenDiskImageMasterDlg::kPageSlices);
        wizard->SlicePage().SelectRow(0);
        wizard->SlicePage().SendCommand(velta::res::open_image_slices::kLocate);
        wizard->OnTimer(COpenDiskImageMasterDlg::kNextTimer);
        wizard->Next();
        ASSERT_EQ(wizard->CurrentPage(), COpenDiskImageMasterDlg::kPageDone);
        wizard->Next();
    });
    Sheet().DeletePage().SendCommand(CDeviceSelectPage::kOpenImage);
    EXPECT_EQ(ReadFileBytes(dir + "/card.edp"), moved + "\r\n");
    ASSERT_EQ(Rows().GetRowCount(), 2);
    EXPECT_TRUE(ReadsBackAsVolume(dir + "/card.edi"));

    // The listed image is scanned as the volume was: its two deleted files.
    Rows().SelectRow(1);
    Click(SheetItem(CWizardSheet::kNext));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect) << (messages.empty() ? "" : messages.back());
    CFileSystemNode* root = Sheet().FilePage().Root();
    ASSERT_NE(root, nullptr);
    root->RecomputeStatistics();
    FileStatistics stats{};
    root->GetStatistics(&stats);
    EXPECT_EQ(stats.files, 2u);
}

TEST_F(DiskImageEndToEnd, TheDeepScanPageCreatesAndOpensImagesToo) {
    Click(SheetItem(CWizardSheet::kHome));
    Click(Find<QWidget>(&Sheet().ModePage(), 1001));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompletePartitionSelect);
    CDeviceSelectView& rows = Sheet().CompletePage().DeviceView();
    const int before = rows.GetRowCount();
    ASSERT_GE(before, 1);
    rows.SelectRow(0);
    CreateImageFrom(Sheet().CompletePage(), [&](CImageDiskMasterDlg& w) {
        EXPECT_EQ(w.SourceCaption(), "C : TESTVOL  (FAT32)");
        w.Next();
        w.PathPage().SetPath(dir + "/deep.edi");
        w.Next();
        w.Next();
    }, false);
    EXPECT_EQ(rows.GetRowCount(), before) << "not listed: the box was cleared";
    EXPECT_TRUE(ReadsBackAsVolume(dir + "/deep.edi"));
    OpenImageFrom(Sheet().CompletePage(), dir + "/deep.edi");
    ASSERT_EQ(rows.GetRowCount(), before + 1);
    EXPECT_EQ(rows.Row(before).cells[0].text, "Image File, C : TESTVOL  (FAT32)");
}

// An image kept on a disk that is pulled out during the deep scan: opened with the open-image wizard from the deep
// scan's device page, its slice served by our failing disk that goes away halfway. The scan tells it once in a
// message box, as for a disk that went, and asks the disk nothing more.
TEST_F(DiskImageEndToEnd, ADeepScanOfAnImageWhoseDiskWentSaysSoInAMessageBox) {
    const std::string skip = FailingDiskSkipReason();
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_EQ(RunShell("'" + ProbePath() + "' image-create '" + volume + "' '" + dir + "/away.edi' --method zlib"), 0);
    const uint64_t sliceSectors = fs::file_size(dir + "/away.part0.edf") / 512;
    FailingDiskFile disk(dir, dir + "/away.part0.edf", {}, DiskGoneFrom{sliceSectors / 2});
    ASSERT_FALSE(disk.Path().empty()) << disk.Error();
    WriteFileBytes(dir + "/away.edp", disk.Path() + "\r\n");

    Click(SheetItem(CWizardSheet::kHome));
    Click(Find<QWidget>(&Sheet().ModePage(), 1001));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompletePartitionSelect);
    CDeviceSelectView& rows = Sheet().CompletePage().DeviceView();
    const int before = rows.GetRowCount();
    OpenImageFrom(Sheet().CompletePage(), dir + "/away.edi");
    ASSERT_EQ(rows.GetRowCount(), before + 1);
    rows.SelectRow(before);
    messages.clear();
    Click(SheetItem(CWizardSheet::kNext));
    ASSERT_EQ(messages.size(), 1u);
    const std::regex told("The device stopped answering after ([0-9]+) MB\\. Was it removed\\?");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(messages[0], m, told)) << messages[0];
    EXPECT_LT(std::stoull(m[1]), kPartitionSectors / 2048) << "the whole image was read";
    EXPECT_GE(disk.GoneReads(), 1u);
    EXPECT_LE(disk.GoneReads(), 65u);
}

// An image whose writing was cut off (here by a target that filled up) is listed with the blocks it holds, and a
// message box says it was not finished when it is opened: as the writer listed its slice, and with the slice list
// naming it relatively (as earlier writers did when run in the image's folder), which is the image's own folder and
// not the program's.
TEST_F(DiskImageEndToEnd, AnUnfinishedImageIsListedWithWhatItHoldsAndSaysSo) {
    const std::string edi = dir + "/cut.edi";
    ASSERT_EQ(RunShell("bash -c \"ulimit -f 16384; '" + ProbePath() + "' image-create '" + volume + "' '" + edi +
                       "' --method stored >/dev/null 2>&1\""), 1);
    std::string size;
    ASSERT_EQ(RunShell("'" + ProbePath() + "' image-read '" + edi + "' 2>/dev/null | wc -c", &size), 0);
    const uint64_t held = std::stoull(size) / 512;
    ASSERT_GT(held, 0u);
    ASSERT_LT(held, kPartitionSectors);
    fs::create_directories(dir + "/rel");
    fs::copy_file(edi, dir + "/rel/cut.edi");
    fs::copy_file(dir + "/cut.part0.edf", dir + "/rel/cut.part0.edf");
    WriteFileBytes(dir + "/rel/cut.edp", "cut.part0.edf\r\n");
    ASSERT_NE(fs::current_path(), fs::path(dir + "/rel"));

    for (const std::string& path : {edi, dir + "/rel/cut.edi"}) {
        SCOPED_TRACE(path);
        const int before = Rows().GetRowCount();
        messages.clear();
        OpenImageFrom(Sheet().DeletePage(), path);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "This Disk Image was not finished: it holds the first " + std::to_string(held / 2048) +
                                   " MB of its source, written before it was cut off.");
        ASSERT_EQ(Rows().GetRowCount(), before + 1);
    }
}

// A finished image whose index was cut short (a copy that stopped early) is listed with the blocks its index holds,
// and a message box says it is damaged and what it lacks when it is opened.
TEST_F(DiskImageEndToEnd, AnImageWhoseIndexFallsShortIsListedWithWhatItHoldsAndSaysItIsDamaged) {
    const std::string edi = dir + "/short.edi";
    ASSERT_EQ(RunShell("'" + ProbePath() + "' image-create '" + volume + "' '" + edi + "' --method zlib >/dev/null"), 0);
    const uint64_t blocks = (std::filesystem::file_size(edi) - 512) / 4;
    ASSERT_GT(blocks, 10u);
    std::filesystem::resize_file(edi, 512 + 4 * 10);
    const int before = Rows().GetRowCount();
    messages.clear();
    OpenImageFrom(Sheet().DeletePage(), edi);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "This Disk Image is damaged: its index holds 10 of the " + std::to_string(blocks) +
                               " blocks its header counts. The blocks it holds are given.");
    ASSERT_EQ(Rows().GetRowCount(), before + 1);
}

// The lost-disk page's image commands: the disk imaged whole and listed, the image opened again with the
// open-image wizard, and its search finding the partitions the disk's own search finds.
TEST_F(DiskImageEndToEnd, TheLostDiskPageImagesTheDiskAndSearchesTheImageAsTheDisk) {
    Click(SheetItem(CWizardSheet::kHome));
    CRecoveryModeSelectController::GetInstance()->SetMode(kModeLost);
    CRecoveryModeSelectController::GetInstance()->GoNext();
    ASSERT_EQ(Sheet().CurrentIndex(), kPageLostDiskSelect);
    CDeviceSelectView& rows = Sheet().LostDiskPage().DeviceView();
    ASSERT_EQ(rows.GetRowCount(), 1);
    const std::string description = rows.Row(0).cells[0].text;
    auto* lost = CLostRecoveryDiskDeviceSelectController::GetInstance();
    auto* partitions = CLostRecoveryPartitionDeviceSelectController::GetInstance();
    // Start, size and type of each partition the search of the selected row finds.
    const auto search = [&](int row) {
        rows.SelectRow(row);
        Click(SheetItem(CWizardSheet::kNext));
        std::vector<std::tuple<uint64_t, uint64_t, uint32_t>> found;
        EXPECT_EQ(Sheet().CurrentIndex(), kPageLostPartitionSelect) << (messages.empty() ? "" : messages.back());
        for (const FoundPartitionPtr& p : partitions->FoundPartitions()) found.emplace_back(p->start, p->sectors, p->fileSystemType);
        Click(SheetItem(CWizardSheet::kBack));
        EXPECT_EQ(Sheet().CurrentIndex(), kPageLostDiskSelect);
        return found;
    };
    const auto ofDisk = search(0);
    ASSERT_FALSE(ofDisk.empty());

    rows.SelectRow(0);
    CreateImageFrom(Sheet().LostDiskPage(), [&](CImageDiskMasterDlg& w) {
        EXPECT_EQ(w.SourceCaption(), description);
        w.Next();
        w.PathPage().SetPath(dir + "/disk");
        w.Next();
        w.Next();
    }, true);
    ASSERT_EQ(rows.GetRowCount(), 2) << "the image is listed";
    EXPECT_EQ(rows.Row(1).cells[0].text, "Image File, " + description);
    EXPECT_TRUE(ReadsBackAs(dir + "/disk.edi", fixture + "/fat32.img"));
    ASSERT_EQ(lost->ImageEntries().size(), 1u);
    EXPECT_EQ(lost->ImageEntries().back()->tracksPerCylinder, lost->DiskEntries().front()->tracksPerCylinder)
        << "the image keeps the disk's heads for the search";
    EXPECT_EQ(search(1), ofDisk);

    // Taken out and opened again with the open-image wizard: listed and searched the same way.
    rows.SelectRow(1);
    ASSERT_TRUE(lost->SelectCurrentDevice());
    lost->RemoveImageEntry();
    ASSERT_EQ(rows.GetRowCount(), 1);
    OpenImageFrom(Sheet().LostDiskPage(), dir + "/disk.edi");
    ASSERT_EQ(rows.GetRowCount(), 2);
    EXPECT_EQ(rows.Row(1).cells[0].text, "Image File, " + description) << "named by the source name in its header";
    EXPECT_EQ(search(1), ofDisk);
}

}  // namespace
