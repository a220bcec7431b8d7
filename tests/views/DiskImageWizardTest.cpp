// The disk-image wizards on the offscreen platform: the region page's edits, the creation wizard's routes,
// destination checks and runs (a low-space run that continues in a second folder, stops, the start check), and the
// open-image wizard's checks and slice relocation, each image read back through the image device.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "storage/image/CCompressController.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"
#include "views/diskimage/CImageDiskMasterDlg.h"
#include "views/diskimage/COpenDiskImageMasterDlg.h"
#include "views/diskimage/DestinationSpace.h"
#include "views/diskimage/DiskImageTexts.h"

namespace fs = std::filesystem;
using namespace velta::test;

namespace {

// Gives the queued paths one by one, whichever file question is asked, and an empty path once the
// queue is used up. The counters let a test check which kind of question the wizard asked.
class ScriptedChooser : public velta::ui::IFileChooser {
public:
    std::string OpenFile(QWidget*, const std::string&, const std::string&, const std::string&) override {
        return Next();
    }
    std::string SaveFile(QWidget*, const std::string&, const std::string&, const std::string&) override {
        return Next();
    }
    // Forwards to SaveFile, so such a call raises both counters and uses up one answer.
    std::string SaveFileAskingNothing(QWidget* parent, const std::string& title, const std::string& initial,
                                      const std::string& filter) override {
        ++askedWithoutPrompt;
        return SaveFile(parent, title, initial, filter);
    }
    std::string BrowseForFolder(QWidget*, const std::string&, const std::string&) override { return {}; }
    int askedWithoutPrompt = 0;
    std::string Next() {
        ++asked;
        if (answers.empty()) return {};
        std::string a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    std::vector<std::string> answers;
    int asked = 0;
};

// A source whose read of a chosen sector waits until the test lets it go, so the test acts at a known block.
class GatedDevice : public MemoryDevice {
public:
    // The gate is a sector number, not a block number; callers multiply the block by 256.
    explicit GatedDevice(MemoryDevice bytes, uint64_t gate) : MemoryDevice(std::move(bytes)), m_gate(gate) {}
    bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
        // The range is half open: a read of 256 sectors from 2560 covers gate 2560 but not 2816.
        if (first <= m_gate && m_gate < first + count) {
            std::unique_lock<std::mutex> hold(m_lock);
            reached = true;
            // The wait gives up the lock, so Release can take it. Since m_released stays true,
            // later reads of the same sector pass at once, which lets ReadsBackAs read this source
            // after the run.
            m_open.wait(hold, [this] { return m_released; });
        }
        return MemoryDevice::ReadSectors(buffer, first, count);
    }
    void Release() {
        {
            // The flag changes under the lock so that a reader between its test and its wait
            // cannot miss the wake-up.
            std::lock_guard<std::mutex> hold(m_lock);
            m_released = true;
        }
        m_open.notify_all();
    }
    // Polls for at most 60 seconds and returns either way, so a run that never reads the gate
    // sector does not leave the test waiting here.
    void WaitUntilReached() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!reached.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Atomic because the test and the free-space provider look at it without taking the lock.
    std::atomic<bool> reached{false};

private:
    uint64_t m_gate;
    std::mutex m_lock;
    std::condition_variable m_open;
    // Guarded by m_lock.
    bool m_released = false;
};

// Every sector of the image equals the source's range; the image holds whole blocks of 256 sectors.
::testing::AssertionResult ReadsBackAs(const std::string& edi, MemoryDevice& source, uint64_t first, uint64_t count) {
    CImageFileDeviceWithDecompress image(edi.c_str());
    // The slice files are verified before any sector is compared, so a missing slice is reported
    // as such and not as differing data.
    if (!image.IsOpen() || !image.VerifySliceFiles()) return ::testing::AssertionFailure() << edi << " does not open whole";
    // The expected size is rounded up to whole blocks: 4000 sectors need 16 blocks, so the image
    // has to report 4096.
    if (image.GetTotalSectors() != (count + 255) / 256 * 256) return ::testing::AssertionFailure() << "holds " << image.GetTotalSectors();
    std::vector<uint8_t> got(kSectorSize * 256), want(kSectorSize * 256);
    for (uint64_t at = 0; at < count; at += 256) {
        // The last step is shortened to the range: for 4000 sectors it starts at 3840 and compares
        // 160. The filler behind them is not compared.
        const uint64_t n = std::min<uint64_t>(256, count - at);
        // The image counts from 0 while the source counts from the start of the region, so image
        // sector 0 is checked against source sector first.
        if (!image.ReadSectors(got.data(), at, n) || !source.ReadSectors(want.data(), first + at, n) ||
            std::memcmp(got.data(), want.data(), n * kSectorSize) != 0) {
            return ::testing::AssertionFailure() << "sector " << at << " differs";
        }
    }
    return ::testing::AssertionSuccess();
}

// Replaces the file chooser and the message box by scripted ones, so no dialog waits for a user.
// Both are process-wide settings, as are the skin folder and the free-space provider.
class DiskImageWizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        velta::ui::SetSkinFolderForTests(std::string(VELTA_PROGRAM_DIR) + "/info");
        dir = ScratchDir("diskimage-wizard");
        chooser = std::make_shared<ScriptedChooser>();
        velta::ui::SetFileChooser(chooser);
        // Keeps each box's text and returns the next queued button. With none queued it returns
        // IDOK, which also confirms a cancel question, so a test that wants a refusal has to queue
        // it.
        velta::ui::SetMessageBoxHook([this](const velta::ui::MessageBoxRequest& r) {
            messages.push_back(r.text);
            if (answers.empty()) return velta::ui::IDOK;
            const int a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
    }
    // The hook holds this fixture's address, so it has to go before the fixture does. The
    // free-space provider is reset here as well, because some tests install lambdas that refer to
    // their own locals.
    void TearDown() override {
        velta::ui::SetMessageBoxHook(nullptr);
        velta::ui::SetFileChooser(nullptr);
        SetFreeSpaceProviderForTests(nullptr);
        velta::ui::SetSkinFolderForTests("");
    }
    // Matches the whole text of a box against the loaded string, so a message that is part of a
    // longer one does not count.
    bool Said(int id) const { return std::find(messages.begin(), messages.end(), velta::ui::LoadStr(id)) != messages.end(); }

    std::string dir;
    std::shared_ptr<ScriptedChooser> chooser;
    std::vector<std::string> messages;
    // Buttons for the message boxes. The paths for file questions are queued apart, in the
    // chooser.
    std::vector<int> answers;
};

// Each edit is checked as its text changes. Bad input never leaves an error standing: it puts back
// a value that fits the source.
TEST(SetRegionPage, TheEditsFollowTheRules) {
    CImageDiskSetRegionDlg page;
    page.SetSourceSize(1000);
    page.Create();
    EXPECT_EQ(page.FirstEdit().Text(), "0");
    EXPECT_EQ(page.LastEdit().Text(), "999");
    page.LastEdit().setText("5000");
    EXPECT_EQ(page.FirstEdit().Text(), "0") << "beyond the source: the whole source";
    EXPECT_EQ(page.LastEdit().Text(), "999");
    // Lowers the last sector to 500, so that 800, inside the source of 1000, is refused only for
    // being past the last sector.
    page.LastEdit().setText("500");
    page.FirstEdit().setText("800");
    EXPECT_EQ(page.FirstEdit().Text(), "0") << "a first sector past the last one";
    page.FirstEdit().setText("-5");
    EXPECT_EQ(page.FirstEdit().Text(), "0");
    page.FirstEdit().setText("abc");
    EXPECT_EQ(page.FirstEdit().Text(), "0");
    // A value within both limits stays, and the resets before it have not touched the last sector.
    page.FirstEdit().setText("120");
    EXPECT_EQ(page.FirstEditNumber(), 120u);
    EXPECT_EQ(page.LastEditNumber(), 500u);
}

TEST(SetRegionPage, SectorsAbove32BitsShowAndStep) {
    // 6442450944 sectors, or 3 TiB, so the last sector needs more than 32 bits.
    const uint64_t size = 3ull << 31;
    CImageDiskSetRegionDlg page;
    page.SetSourceSize(size);
    page.Create();
    EXPECT_EQ(page.LastEdit().Text(), std::to_string(size - 1));
    // 2^32 is the first value 32 bits cannot hold. One step down and two up cross that border in
    // both directions.
    page.LastEdit().setText("4294967296");
    page.LastEdit().stepBy(-1);
    EXPECT_EQ(page.LastEdit().Text(), "4294967295");
    page.LastEdit().stepBy(1);
    page.LastEdit().stepBy(1);
    EXPECT_EQ(page.LastEditNumber(), 4294967297u);
    page.LastEdit().setText(std::to_string(size - 1).c_str());
    page.LastEdit().stepBy(1);
    EXPECT_EQ(page.LastEditNumber(), size - 1) << "never past the last sector";
}

// Walks both routes with Create and no modal loop, as no run is started here. Going back to the
// mode page and changing the choice has to change the next page too.
TEST_F(DiskImageWizardTest, RoutesAndTheSimpleRouteDefaults) {
    MemoryDevice source = MemoryDevice::Stamped(4096);
    CImageDiskMasterDlg wizard(&source, std::string(700, 'c').c_str(), 255);
    wizard.Create();
    EXPECT_EQ(wizard.ModePage().GetItemText(velta::res::image_mode::kSource), std::string(25, 'c') + "...");
    EXPECT_EQ(wizard.SourceCaption().size(), 259u);
    wizard.Next();
    EXPECT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kPagePath);
    wizard.Back();
    EXPECT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kPageMode);
    wizard.ModePage().SetAdvanced(true);
    wizard.Next();
    EXPECT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kPageAdPath);
    EXPECT_EQ(wizard.Title(), velta::ui::LoadStr(61213));
    wizard.Back();
    wizard.ModePage().SetAdvanced(false);
    wizard.Next();
    ASSERT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kPagePath);

    // The name is fine but its folder is missing, so the probe fails and the wizard stays put.
    wizard.PathPage().SetPath(dir + "/missing/img");
    wizard.Next();
    EXPECT_TRUE(Said(61214));
    EXPECT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kPagePath) << "a folder that does not exist";
    // Cleared so that the next check proves the good path raises no message of its own.
    messages.clear();
    wizard.PathPage().SetPath(dir + "/img");
    wizard.Next();
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kPageSummary);
    EXPECT_EQ(wizard.ImagePath(), dir + "/img.edi");
    // The simple route still uses method 2, with level -1. That differs from the advanced route
    // with compression off, for which CompressionFor gives method 0. The summary shows the level,
    // hence "None".
    EXPECT_EQ(wizard.Method(), 2);
    EXPECT_EQ(wizard.Level(), -1);
    EXPECT_EQ(wizard.SliceSectors(), 0x7FFFF8u);
    EXPECT_EQ(wizard.FirstSector(), 0u);
    EXPECT_EQ(wizard.LastSector(), 4095u);
    EXPECT_EQ(wizard.SummaryPage().GetItemText(velta::res::image_summary::kLevel), "None");
    EXPECT_EQ(wizard.SummaryPage().GetItemText(velta::res::image_summary::kRegionSize), "2  MB")
        << "sectors 0 to 4095 are 4096 sectors";
    // Back skips the region page, which the simple route never showed.
    wizard.Back();
    EXPECT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kPagePath);
}

TEST_F(DiskImageWizardTest, TheDestinationIsNeverALinkAndNeverTheSource) {
    MemoryDevice source = MemoryDevice::Stamped(512);
    CImageDiskMasterDlg wizard(&source, "SRC", 255);
    // The guard returns the reason for refusing a path, or an empty string to accept it. The rfind
    // from position 0 is a plain "starts with" test.
    wizard.SetDestinationGuard([this](const std::string& path) {
        return path.rfind(dir + "/source/", 0) == 0 ? std::string("on the source") : std::string();
    });
    wizard.Create();
    const std::string target = dir + "/precious.bin";
    WriteFileBytes(target, std::string(1 << 20, 'P'));
    fs::create_symlink(target, dir + "/x.edi");
    // The folder has to exist, or the second path would be refused for that and the guard would go
    // untested.
    fs::create_directories(dir + "/source");
    wizard.Next();
    // ProbeWritable accepts a link, since it writes beside it, so the wizard has to refuse the
    // link by a check of its own.
    for (const std::string& refused : {dir + "/x.edi", dir + "/source/img.edi"}) {
        messages.clear();
        wizard.PathPage().SetPath(refused);
        wizard.Next();
        EXPECT_TRUE(Said(61214)) << refused;
        EXPECT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kPagePath);
    }
    EXPECT_EQ(ReadFileBytes(target), std::string(1 << 20, 'P'));
}

// The whole route runs in the timer callback once DoModal has shown the wizard. Its checks after
// the modal loop see what a caller would read.
TEST_F(DiskImageWizardTest, AdvancedRouteImagesTheRegionAndCancelOnTheLastPageLeavesItUnlisted) {
    MemoryDevice source = MemoryDevice::Stamped(6000);
    CImageDiskMasterDlg wizard(&source, "SRC (C:\\ FAT32)", 255);
    QTimer::singleShot(0, &wizard, [&] {
        wizard.ModePage().SetAdvanced(true);
        wizard.Next();
        wizard.AdPathPage().SetPath(dir + "/adv");
        wizard.AdPathPage().SetCompress(true, 1);
        // Slice choice 3 is 0x140000 sectors, more than the region holds.
        wizard.AdPathPage().SetSplit(true, 3);
        wizard.Next();
        ASSERT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kPageRegion);
        wizard.RegionPage().LastEdit().setText("4999");
        wizard.RegionPage().FirstEdit().setText("1000");
        wizard.Next();
        ASSERT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kPageSummary);
        EXPECT_EQ(wizard.SummaryPage().GetItemText(velta::res::image_summary::kLevel), "Normal");
        EXPECT_EQ(wizard.SliceSectors(), 0x140000u);
        // The run happens inside this call, so the page read next is already the last one.
        wizard.Next();
        EXPECT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kPageDone);
        answers = {velta::ui::IDOK};
        // The box for opening the image is ticked first, so the cancel below has something to
        // override.
        wizard.DonePage().SetOpen(true);
        wizard.SendCommand(velta::res::image_master::kCancel);
    });
    wizard.DoModal();
    EXPECT_TRUE(Said(61215));
    EXPECT_FALSE(wizard.OpenInDeviceList()) << "cancelled on the last page";
    EXPECT_EQ(wizard.FirstSector(), 1000u);
    EXPECT_EQ(wizard.LastSector(), 4999u);
    // Sectors 1000 to 4999 are 4000 sectors. The image itself is complete, as cancelling on the
    // last page affects only the listing.
    EXPECT_TRUE(ReadsBackAs(dir + "/adv.edi", source, 1000, 4000));
    CImageFileDeviceWithDecompress image((dir + "/adv.edi").c_str());
    EXPECT_EQ(image.GetMethod(), 2u);
}

namespace {

// One way through the replace question: the route, how the path was given, and the answer. The
// name becomes the end of the test's name.
struct ReplaceCase {
    const char* name;
    bool advanced;
    bool browsed;  // through the path button's chooser, else typed
    bool yes;
};

class ReplaceExistingImage : public DiskImageWizardTest, public ::testing::WithParamInterface<ReplaceCase> {};

}  // namespace

// An existing image (index, slice list, two slices) is replaced only after a question that names its files, however
// its path was given; No goes back to the path and changes no file, Yes writes the new image in its place.
TEST_P(ReplaceExistingImage, OnlyAfterTheQuestionNamingItsFiles) {
    const ReplaceCase& c = GetParam();
    MemoryDevice source = MemoryDevice::Stamped(3000);
    const std::vector<std::string> old = {dir + "/keep.edi", dir + "/keep.edp", dir + "/keep.part0.edf",
                                          dir + "/keep.part1.edf"};
    // Each file holds its own path, so two files with their contents swapped would also show.
    for (const std::string& f : old) WriteFileBytes(f, "an earlier image of a failing disk: " + f);
    // A snapshot of every file's name and bytes. It is sorted because a directory iterator
    // promises no order, and two equal folders could otherwise compare as different.
    const auto folder = [this] {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& e : fs::directory_iterator(dir)) files.emplace_back(e.path().string(), ReadFileBytes(e.path().string()));
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto before = folder();
    const int pathPage = c.advanced ? CImageDiskMasterDlg::kPageAdPath : CImageDiskMasterDlg::kPagePath;
    CImageDiskMasterDlg wizard(&source, "CARD", 255);
    QTimer::singleShot(0, &wizard, [&] {
        wizard.ModePage().SetAdvanced(c.advanced);
        wizard.Next();
        ASSERT_EQ(wizard.CurrentPage(), pathPage);
        if (c.browsed) {
            // The chooser gives a full path with its ending, while the typed cases leave ".edi" to
            // the wizard. Both must find the same old files.
            chooser->answers = {dir + "/keep.edi"};
            if (c.advanced) wizard.AdPathPage().SendCommand(velta::res::image_ad_path::kBrowse);
            else wizard.PathPage().SendCommand(velta::res::image_path::kBrowse);
            EXPECT_EQ(chooser->askedWithoutPrompt, 1) << "the chooser does not ask a question of its own";
        } else if (c.advanced) {
            wizard.AdPathPage().SetPath(dir + "/keep");
        } else {
            wizard.PathPage().SetPath(dir + "/keep");
        }
        // Queued before Next, because the question is asked and answered inside that call.
        answers = {c.yes ? velta::ui::IDYES : velta::ui::IDNO};
        wizard.Next();
        ASSERT_EQ(messages.size(), 1u);
        std::string named;
        for (const std::string& f : old) named += f + "\n";
        // The files have to be named in this order: index, list, then slices by number.
        EXPECT_EQ(messages[0], "A Disk Image of this name is already there. Its files will be replaced:\n" + named +
                                   "Replace them?");
        if (!c.yes) {
            EXPECT_EQ(wizard.CurrentPage(), pathPage) << "back to the path";
            EXPECT_EQ(folder(), before) << "no file written, none changed";
            // Leaves the modal loop. The cancel question is answered with OK, so DoModal returns
            // and the folder can be compared again.
            answers = {velta::ui::IDOK};
            wizard.SendCommand(velta::res::image_master::kCancel);
            return;
        }
        EXPECT_EQ(wizard.CurrentPage(), c.advanced ? CImageDiskMasterDlg::kPageRegion : CImageDiskMasterDlg::kPageSummary);
        // Passes the region page with its defaults, which cover the whole source.
        if (c.advanced) wizard.Next();
        wizard.Next();
        EXPECT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kPageDone);
        wizard.Next();
    });
    wizard.DoModal();
    if (c.yes) {
        // Still one after the run and the last page: the question is not repeated when writing
        // begins.
        EXPECT_EQ(messages.size(), 1u) << "asked once";
        EXPECT_TRUE(ReadsBackAs(dir + "/keep.edi", source, 0, 3000));
        // 3000 sectors fit in one slice, so the new list names part0 alone and the earlier part1
        // is no longer part of the image.
        EXPECT_EQ(ReadFileBytes(dir + "/keep.edp"), dir + "/keep.part0.edf\r\n");
    } else {
        EXPECT_EQ(folder(), before);
    }
}

// Both routes, both ways of giving the path and both answers occur, though not in every
// combination.
INSTANTIATE_TEST_SUITE_P(Paths, ReplaceExistingImage,
                         ::testing::Values(ReplaceCase{"TypedNo", false, false, false}, ReplaceCase{"TypedYes", false, false, true},
                                           ReplaceCase{"BrowsedNo", false, true, false},
                                           ReplaceCase{"BrowsedYes", false, true, true},
                                           ReplaceCase{"AdvancedTypedNo", true, false, false},
                                           ReplaceCase{"AdvancedBrowsedYes", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A long list of slices is cut after the first files, with how many more there are.
TEST(ReplaceImageQuestion, NamesTheFirstFilesAndCountsTheRest) {
    std::vector<std::string> files = {"a.edi", "a.edp"};
    for (int i = 0; i < 20; ++i) files.push_back("a.part" + std::to_string(i) + ".edf");
    const std::string text = ReplaceImageQuestion(files);
    // Five of the twenty slices are named, part0 to part4, and 20 - 5 = 15 are counted. The index
    // and the list come on top of those five.
    EXPECT_NE(text.find("a.part4.edf\nand 15 more slice files\nReplace them?"), std::string::npos) << text;
    EXPECT_EQ(text.find("a.part5.edf"), std::string::npos) << text;
    // With nothing left out there is no counting line.
    EXPECT_EQ(ReplaceImageQuestion({"b.edi"}),
              "A Disk Image of this name is already there. Its files will be replaced:\nb.edi\nReplace them?");
}

TEST_F(DiskImageWizardTest, TheLastPageSaysHowManySectorsCouldNotBeRead) {
    // The healthy pass shows that the line stays empty when nothing was lost, instead of reporting
    // 0 sectors.
    for (const bool failing : {true, false}) {
        MemoryDevice source = MemoryDevice::Stamped(6000);
        if (failing) {
            source.AddBadSectors(1000, 64);
            // A run of 64 and one alone give the 65 expected below, so sectors are counted, not
            // bad places.
            source.AddBadSectors(3001, 1);
        }
        source.KeepUnreadableRecord();
        // Each pass has its own name, so the second does not meet the first one's image and its
        // replace question.
        const std::string edi = dir + (failing ? "/failing" : "/healthy");
        CImageDiskMasterDlg wizard(&source, "CARD", 255);
        QTimer::singleShot(0, &wizard, [&] {
            wizard.Next();
            wizard.PathPage().SetPath(edi);
            wizard.Next();
            wizard.Next();
            EXPECT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kPageDone);
            wizard.Next();
        });
        wizard.DoModal();
        EXPECT_EQ(wizard.DonePage().GetItemText(velta::res::image_success::kUnreadable),
                  failing ? "65 sectors could not be read: the Disk Image holds zeros in their place." : "");
    }
}

TEST_F(DiskImageWizardTest, ACardPulledOutDuringTheRunIsToldInAMessageBoxAndTheImageReachesAsFarAsItAnswered) {
    MemoryDevice source = MemoryDevice::Stamped(6000);
    source.KeepUnreadableRecord();
    // The read of block 11 (sectors 2816 to 3071) finds it gone.
    source.GoneFrom(3000);
    const std::string edi = dir + "/pulled.edi";
    CImageDiskMasterDlg wizard(&source, "CARD", 255);
    int pageAfterRun = -1;
    QTimer::singleShot(0, &wizard, [&] {
        wizard.Next();
        wizard.PathPage().SetPath(edi);
        wizard.Next();
        wizard.Next();
        // Kept in a variable because the wizard is read after its modal loop has ended.
        pageAfterRun = wizard.CurrentPage();
    });
    wizard.DoModal();
    EXPECT_NE(pageAfterRun, CImageDiskMasterDlg::kPageDone) << "no success page";
    // Comparing the whole list also shows that only one box came up. The figure is rounded down:
    // 2816 sectors are 1.375 MB.
    EXPECT_EQ(messages, std::vector<std::string>{"The device stopped answering after 1 MB. Was it removed?"});
    // A fresh source with the same stamped contents, as the first one no longer answers for its
    // later sectors.
    MemoryDevice card = MemoryDevice::Stamped(6000);
    // Eleven whole blocks, 0 to 10, come to 2816 sectors. Sectors 2816 to 2999 could still be
    // read, but their block was not complete, so the image ends before it.
    EXPECT_TRUE(ReadsBackAs(edi, card, 0, 2816));
}

TEST_F(DiskImageWizardTest, LowSpaceContinuesInASecondFolder) {
    // 30 MiB, so the watch is armed; the writer is held inside block 40 while the space runs out.
    GatedDevice source(MemoryDevice::Stamped(61440), 40 * 256);
    fs::create_directories(dir + "/dir1");
    fs::create_directories(dir + "/dir2");
    std::atomic<bool> low{false};
    // Figures are in megabytes. Only the first folder runs low, so the second still passes with
    // 100 once it is chosen. The folder comes with its closing slash.
    SetFreeSpaceProviderForTests([&](const std::string& folder) -> uint64_t {
        return folder == dir + "/dir1/" && low.load() ? 10 : 100;
    });
    // Of this answer only the folder shows in the result: the next slice is called img.part1.edf,
    // not img.edf.
    chooser->answers = {dir + "/dir2/img.edf"};
    answers = {velta::ui::IDYES};
    CImageDiskMasterDlg wizard(&source, "SRC", 255);
    wizard.Create();
    wizard.Next();
    wizard.PathPage().SetPath(dir + "/dir1/img.edi");
    wizard.Next();
    ASSERT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kPageSummary);
    CImageDiskRunDlg& run = wizard.RunPage();
    // Queued before Next, which pumps events while another thread reads and writes. The callback
    // therefore runs in the middle of the run, with the reader held at the gate.
    QTimer::singleShot(0, &wizard, [&] {
        source.WaitUntilReached();
        // The clock advances with the ticks, 300 ms each, and not with real time. Sixteen make
        // 4800 ms, below the 5000 ms that a figure needs; the seventeenth makes 5100.
        for (int i = 0; i < 16; ++i) run.OnTimer(CImageDiskRunDlg::kRemainingTimer);
        EXPECT_EQ(run.RemainingText(), "Calculating...") << "4.8 s of clock";
        run.OnTimer(CImageDiskRunDlg::kRemainingTimer);
        EXPECT_NE(run.RemainingText(), "Calculating...");
        low = true;
        // This one tick asks the question, takes the Yes, asks for a place and moves the watch to
        // the new folder.
        run.OnTimer(CImageDiskRunDlg::kFreeSpaceTimer);
        EXPECT_EQ(run.WatchedFolder(), dir + "/dir2/");
        EXPECT_EQ(run.Watch(), 1u);
        // Released last, so the new folder is known before block 40 is written.
        source.Release();
    });
    wizard.Next();
    EXPECT_TRUE(Said(61204));
    ASSERT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kPageDone);
    EXPECT_FALSE(run.IsOutOfSpace());
    // The list names both slices by full path, which is how the image is found whole across two
    // folders.
    EXPECT_EQ(ReadFileBytes(dir + "/dir1/img.edp"), dir + "/dir1/img.part0.edf\r\n" + dir + "/dir2/img.part1.edf\r\n");
    EXPECT_TRUE(fs::exists(dir + "/dir2/img.part1.edf"));
    EXPECT_TRUE(ReadsBackAs(dir + "/dir1/img.edi", source, 0, 61440));
}

TEST_F(DiskImageWizardTest, YesThenNoPlaceStopsTheRunWithTheBlocksWritten) {
    GatedDevice source(MemoryDevice::Stamped(61440), 10 * 256);
    // Space is ample for the start check and falls to 5 MB once the reader stands at the gate.
    SetFreeSpaceProviderForTests([&](const std::string&) -> uint64_t { return source.reached.load() ? 5 : 100; });
    // An empty path is what the chooser gives when no file was picked. The Yes above it then
    // counts as having no place to go on.
    chooser->answers = {""};
    answers = {velta::ui::IDYES};
    CImageDiskMasterDlg wizard(&source, "SRC", 255);
    wizard.Create();
    wizard.Next();
    wizard.PathPage().SetPath(dir + "/img.edi");
    wizard.Next();
    QTimer::singleShot(0, &wizard, [&] {
        source.WaitUntilReached();
        wizard.RunPage().OnTimer(CImageDiskRunDlg::kFreeSpaceTimer);
        source.Release();
    });
    wizard.Next();
    EXPECT_TRUE(wizard.RunPage().IsOutOfSpace());
    EXPECT_FALSE(wizard.isVisible()) << "the wizard closed";
    CImageFileDeviceWithDecompress image((dir + "/img.edi").c_str());
    // The gate is in block 10, which was already being read when the stop came. It is still
    // finished and written, so eleven blocks remain.
    EXPECT_EQ(image.GetTotalSectors(), 11u * 256) << "blocks 0 to 10";
    EXPECT_TRUE(ReadsBackAs(dir + "/img.edi", source, 0, 11 * 256));
}

TEST_F(DiskImageWizardTest, ACancelConfirmedDuringTheRunStopsItAndClosesTheWizard) {
    // Sector 1280 is the first of block 5, so five blocks lie before the gate.
    GatedDevice source(MemoryDevice::Stamped(8192), 5 * 256);
    CImageDiskMasterDlg wizard(&source, "SRC", 255);
    QTimer::singleShot(0, &wizard, [&] {
        wizard.Next();
        wizard.PathPage().SetPath(dir + "/img.edi");
        wizard.Next();
        // Has to be queued before the Next below, since that call returns only when the run has
        // ended.
        QTimer::singleShot(0, &wizard, [&] {
            source.WaitUntilReached();
            // The first question is refused and the second confirmed, in that order, to see the
            // flag unchanged and then set during one run.
            answers = {velta::ui::IDCANCEL, velta::ui::IDOK};
            wizard.SendCommand(velta::res::image_master::kCancel);
            EXPECT_FALSE(wizard.RunPage().IsCancelFlagSet()) << "the user said no: the run goes on";
            wizard.SendCommand(velta::res::image_master::kCancel);
            EXPECT_TRUE(wizard.RunPage().IsCancelFlagSet());
            source.Release();
        });
        wizard.Next();
    });
    wizard.DoModal();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), velta::ui::LoadStr(61215)), 2);
    EXPECT_FALSE(wizard.OpenInDeviceList());
    // Blocks 0 to 4 and the block held at the gate make six. The cancel lets the current block
    // finish and keeps a readable image.
    EXPECT_TRUE(ReadsBackAs(dir + "/img.edi", source, 0, 6 * 256)) << "the blocks before the cancel";
}

TEST_F(DiskImageWizardTest, TheStartCheckNeedsTwentyMegabytes) {
    // The two values on either side of the limit: 19 MB is refused, 20 MB is enough.
    for (uint64_t mb : {19u, 20u}) {
        messages.clear();
        MemoryDevice source = MemoryDevice::Stamped(256);
        SetFreeSpaceProviderForTests([mb](const std::string&) { return mb; });
        CImageDiskMasterDlg wizard(&source, "SRC", 255);
        wizard.Create();
        wizard.Next();
        const std::string path = dir + "/start" + std::to_string(mb) + ".edi";
        wizard.PathPage().SetPath(path);
        wizard.Next();
        // No callback is needed here: nothing has to happen during the run, so it simply completes
        // inside this call.
        wizard.Next();
        int lower = -1, upper = -1;
        wizard.RunPage().Progress().GetRange(lower, upper);
        // The bar's upper end is the number of blocks, and 256 sectors are exactly one.
        EXPECT_EQ(upper, 1) << "one block";
        EXPECT_EQ(wizard.RunPage().Watch(), 0u) << "no watch for one block";
        CImageFileDeviceWithDecompress image(path.c_str());
        if (mb == 19) {
            EXPECT_TRUE(Said(61205));
            EXPECT_FALSE(wizard.isVisible());
            // The refusal comes before any block is written, so the image has no sectors.
            EXPECT_EQ(image.GetTotalSectors(), 0u);
        } else {
            EXPECT_FALSE(Said(61205));
            EXPECT_EQ(wizard.CurrentPage(), CImageDiskMasterDlg::kPageDone);
            EXPECT_TRUE(ReadsBackAs(path, source, 0, 256));
            wizard.close();
            EXPECT_TRUE(wizard.isVisible()) << "closing the window does nothing on the last page";
            EXPECT_TRUE(messages.empty());
        }
    }
}

// An image of four slices written by the writer itself.
std::string MakeSlicedImage(const std::string& edi, MemoryDevice& source) {
    // Slices of the smallest size turn the callers' 1024 sectors into four files. The returned
    // list path is the image path with its last four characters replaced by ".edp".
    CCompressController c;
    c.SetSource(&source, "CARD (E:\\ FAT16)", 0, source.GetTotalSectors(), 255);
    c.SetSliceSize(kImageMinSliceSectors);
    c.SetImagePath(edi.c_str());
    EXPECT_TRUE(c.CreateDiskImage(nullptr)) << c.GetError();
    return edi.substr(0, edi.size() - 4) + ".edp";
}

TEST_F(DiskImageWizardTest, OpenWizardChecksTheIndexAndTheList) {
    MemoryDevice source = MemoryDevice::Stamped(1024);
    const std::string list = MakeSlicedImage(dir + "/card.edi", source);
    COpenDiskImageMasterDlg wizard;
    wizard.Create();
    wizard.Next();
    ASSERT_EQ(wizard.CurrentPage(), COpenDiskImageMasterDlg::kPagePath);
    // The copy has the same bytes, so its refusal can only come from the ending in capitals. The
    // name needs a file system that keeps upper and lower case apart.
    fs::copy_file(dir + "/card.edi", dir + "/CARD.EDI");
    struct Refusal {
        std::string path;
        int message;
    };
    WriteFileBytes(dir + "/empty.edi", "");
    WriteFileBytes(dir + "/empty.edp", "");
    // An index with no list beside it, in contrast to "empty", which has a list with nothing in
    // it. They give different messages.
    WriteFileBytes(dir + "/lonely.edi", "");
    // All four run through the same wizard, so a refusal also has to leave it ready for another
    // path.
    for (const Refusal& r : {Refusal{dir + "/CARD.EDI", 176}, Refusal{dir + "/lonely.edi", 174},
                             Refusal{dir + "/empty.edi", 179}, Refusal{dir + "/none.edi", 176}}) {
        messages.clear();
        wizard.PathPage().SetPath(r.path);
        wizard.Next();
        EXPECT_TRUE(Said(r.message)) << r.path;
        EXPECT_EQ(wizard.CurrentPage(), COpenDiskImageMasterDlg::kPagePath) << r.path;
    }
    messages.clear();
    wizard.PathPage().SetPath(dir + "/card.edi");
    wizard.Next();
    EXPECT_TRUE(messages.empty());
    // With all slices found the slice page is skipped.
    ASSERT_EQ(wizard.CurrentPage(), COpenDiskImageMasterDlg::kPageDone) << "every slice there";
    wizard.Next();
    EXPECT_TRUE(wizard.OpenFlag());
    EXPECT_EQ(wizard.Path(), dir + "/card.edi");
}

TEST_F(DiskImageWizardTest, MovedSlicesAreRelocatedAndTheListRewritten) {
    MemoryDevice source = MemoryDevice::Stamped(1024);
    const std::string list = MakeSlicedImage(dir + "/card.edi", source);
    // A broken list first: after it, another image with a slice moved away shows only its own rows.
    WriteFileBytes(dir + "/bad.edi", "x");
    // A single empty line, which is a format error.
    WriteFileBytes(dir + "/bad.edp", "\r\n");
    fs::create_directories(dir + "/dir2");
    const std::string moved = dir + "/dir2/card.part1.edf";
    fs::rename(dir + "/card.part1.edf", moved);

    COpenDiskImageMasterDlg wizard;
    wizard.Create();
    wizard.Next();
    wizard.PathPage().SetPath(dir + "/bad.edi");
    wizard.Next();
    EXPECT_TRUE(Said(179));
    wizard.PathPage().SetPath(dir + "/card.edi");
    wizard.Next();
    ASSERT_EQ(wizard.CurrentPage(), COpenDiskImageMasterDlg::kPageSlices);
    COpenDiskImageErrorManageDlg& slices = wizard.SlicePage();
    // Four rows exactly: nothing is left over from the broken list tried before.
    ASSERT_EQ(slices.Table().Rows().size(), 4u);
    EXPECT_EQ(slices.Table().Rows()[1].state, "INVALID");
    // The tick sets whether Next can be pressed from the state of the table. It is called by hand
    // here so the test need not wait for the timer.
    wizard.OnTimer(COpenDiskImageMasterDlg::kNextTimer);
    EXPECT_FALSE(wizard.Item(velta::res::open_image_master::kNext)->isEnabled());

    // Back clears the table; Next loads it afresh.
    wizard.Back();
    EXPECT_TRUE(slices.Table().Rows().empty());
    wizard.Next();
    // The slice is still missing, so the fresh load leads to the slice page again.
    ASSERT_EQ(wizard.CurrentPage(), COpenDiskImageMasterDlg::kPageSlices);

    const std::string before = ReadFileBytes(list);
    // The first pick exists and is a slice of this image, but not the one row 1 stands for. The
    // second has the recorded name in another folder.
    chooser->answers = {dir + "/card.part2.edf", moved};
    // Locate works on the selected row, so the selection comes first. It holds for both picks.
    slices.SelectRow(1);
    slices.SendCommand(velta::res::open_image_slices::kLocate);
    EXPECT_FALSE(slices.AllSlicesValid()) << "another slice's file changes nothing";
    slices.SendCommand(velta::res::open_image_slices::kLocate);
    EXPECT_TRUE(slices.AllSlicesValid());
    wizard.OnTimer(COpenDiskImageMasterDlg::kNextTimer);
    EXPECT_TRUE(wizard.Item(velta::res::open_image_master::kNext)->isEnabled());
    // Leaving the slice page is what writes the list to disk.
    wizard.Next();
    ASSERT_EQ(wizard.CurrentPage(), COpenDiskImageMasterDlg::kPageDone);
    std::string expected = before;
    // Replacing just the one path in the earlier text states the rule: every other byte of the
    // list stays the same.
    expected.replace(expected.find(dir + "/card.part1.edf"), (dir + "/card.part1.edf").size(), moved);
    EXPECT_EQ(ReadFileBytes(list), expected);
    wizard.Next();
    EXPECT_TRUE(wizard.OpenFlag());
    // Reads through the rewritten list, which proves that the moved slice is found at its new
    // place.
    EXPECT_TRUE(ReadsBackAs(dir + "/card.edi", source, 0, 1024));
}

TEST_F(DiskImageWizardTest, CloseEndsTheOpenWizardWithoutAQuestion) {
    COpenDiskImageMasterDlg wizard;
    wizard.Create();
    wizard.Next();
    // Closed on the path page, before any image was chosen. The creation wizard asks before it
    // cancels; this one has nothing to lose and leaves its open flag false.
    wizard.Close();
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_FALSE(wizard.OpenFlag());
}

}  // namespace
