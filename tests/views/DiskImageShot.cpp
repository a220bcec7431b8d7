// diskimage-shot: the disk-image wizards on one page, for screenshots of what a user sees.
//   diskimage-shot create PAGE WORKDIR   PAGE: mode, path, adpath, region, summary, run, done, done-unreadable,
//                                        pulled-out (the card went halfway: the message box over the run page),
//                                        replace (an image of that name is there: the question over the path page)
//   diskimage-shot open PAGE WORKDIR     PAGE: info, path, slices, done
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "storage/codec/ICompressor.h"
#include "storage/image/CCompressController.h"
#include "support/MemoryDevice.h"
#include "views/diskimage/CImageDiskMasterDlg.h"
#include "views/diskimage/COpenDiskImageMasterDlg.h"

namespace {

// Slow enough that the run page stays on the screen while the picture is taken.
class SlowDevice : public MemoryDevice {
public:
    explicit SlowDevice(MemoryDevice bytes) : MemoryDevice(std::move(bytes)) {}
    // Off unless the run page is wanted, so the pages after a run are reached without the wait.
    bool slow = false;
    bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
        // At one read per block of 256 sectors, the 131072-sector source takes 512 reads, about 20
        // seconds.
        if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(40));
        return MemoryDevice::ReadSectors(buffer, first, count);
    }
};

// Answers both file questions with one fixed path, so pressing a browse button opens no real
// dialog over the page being pictured.
class FixedChooser : public velta::ui::IFileChooser {
public:
    explicit FixedChooser(std::string path) : m_path(std::move(path)) {}
    std::string OpenFile(QWidget*, const std::string&, const std::string&, const std::string&) override { return m_path; }
    std::string SaveFile(QWidget*, const std::string&, const std::string&, const std::string&) override { return m_path; }
    std::string BrowseForFolder(QWidget*, const std::string&, const std::string&) override { return {}; }

private:
    std::string m_path;
};

// The steps are queued on a timer before DoModal, whose event loop then runs them. Each page name
// returns from the steps early, which leaves the wizard standing on that page until it is closed.
int ShowCreate(const std::string& page, const std::string& work) {
    // These three need a run that has ended, so their source is small: 8192 sectors are 4 MiB,
    // against 64 MiB for the rest.
    const bool done = page == "done" || page == "done-unreadable" || page == "pulled-out";
    SlowDevice source(MemoryDevice::Stamped(done ? 8192 : 131072));
    source.slow = page == "run";
    // A failing card: a run of bad sectors and one alone.
    if (page == "done-unreadable") {
        source.AddBadSectors(3000, 64);
        source.AddBadSectors(5001, 1);
        source.KeepUnreadableRecord();
    }
    if (page == "pulled-out") {
        // Sector 5000 lies in block 19 (sectors 4864 to 5119) of 32.
        source.GoneFrom(5000);
        source.KeepUnreadableRecord();
    }
    CImageDiskMasterDlg wizard(&source, "DISKIMG (C:\\ FAT32)", 255);
    const bool advanced = page == "adpath" || page == "region" || page == "run";
    QTimer::singleShot(0, &wizard, [&] {
        if (page == "mode") return;
        wizard.ModePage().SetAdvanced(advanced);
        wizard.Next();
        // Both path pages are filled because the chosen route shows just one of them. The name has
        // no ending, since the wizard adds ".edi".
        wizard.PathPage().SetPath(work + "/Hox_DiskImageFile");
        wizard.AdPathPage().SetPath(work + "/Hox_DiskImageFile");
        if (advanced) wizard.AdPathPage().SetCompress(true, 1);
        if (page == "path" || page == "adpath") return;
        if (page == "replace") {
            // Empty files are enough, as the question depends on their names. They have to exist
            // before the next step, which is where the wizard looks for them.
            for (const char* file : {".edi", ".edp", ".part0.edf", ".part1.edf", ".part2.edf"}) {
                std::FILE* f = std::fopen((work + "/Hox_DiskImageFile" + file).c_str(), "wb");
                if (f != nullptr) std::fclose(f);
            }
        }
        wizard.Next();
        if (page == "region") {
            wizard.RegionPage().LastEdit().SetNumber(90000);
            // Both ends count, so the page shows a region of 70001 sectors.
            wizard.RegionPage().FirstEdit().SetNumber(20000);
            return;
        }
        // The advanced route has the region page between the path and the summary, so it takes one
        // more step.
        if (advanced) wizard.Next();
        if (page == "summary") return;
        // Starts the run from the summary page and returns when the run is over.
        wizard.Next();
    });
    wizard.DoModal();
    return 0;
}

// Makes a real image with the writer, then opens it in the wizard. Exit code 1 means the image
// could not be made.
int ShowOpen(const std::string& page, const std::string& work) {
    const std::string edi = work + "/card.edi";
    MemoryDevice source = MemoryDevice::Stamped(4096);
    CCompressController c;
    c.SetSource(&source, "CARD (E:\\ FAT16)", 0, 4096, 255);
    // The smallest slice size splits even this 2 MiB source into several files, so there is a
    // part1 to move away.
    c.SetSliceSize(kImageMinSliceSectors);
    c.SetImagePath(edi.c_str());
    if (!c.CreateDiskImage(nullptr)) return 1;
    if (page == "slices") {
        std::filesystem::create_directories(work + "/moved");
        // Moving one slice makes the path page lead to the slice page. With every slice in place
        // the same step goes straight to the last page.
        std::filesystem::rename(work + "/card.part1.edf", work + "/moved/card.part1.edf");
    }
    COpenDiskImageMasterDlg wizard;
    QTimer::singleShot(0, &wizard, [&] {
        if (page == "info") return;
        wizard.Next();
        wizard.PathPage().SetPath(edi);
        if (page == "path") return;
        wizard.Next();
        // Row 1 is the slice moved above.
        if (page == "slices") wizard.SlicePage().SelectRow(1);
    });
    wizard.DoModal();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Counted after QApplication is built, because that takes Qt's own options out of argc and
    // argv. Exit code 2 stands for wrong arguments.
    if (argc < 4) return 2;
    velta::ui::SetSkinFolderForTests(std::string(VELTA_PROGRAM_DIR) + "/info");
    velta::ui::SetFileChooser(std::make_shared<FixedChooser>(std::string(argv[3]) + "/card.part1.edf"));
    if (std::strcmp(argv[1], "create") == 0) return ShowCreate(argv[2], argv[3]);
    if (std::strcmp(argv[1], "open") == 0) return ShowOpen(argv[2], argv[3]);
    return 2;
}
