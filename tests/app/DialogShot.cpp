// Shows one progress dialog with sample numbers until it is killed, for scripts/screenshot:
//   dialog-shot build|preview|recovering|recoverfile|saveresult|savefailed|search|lostsearch|loading|nohelp|nofolder
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/ProductInfo.h"
#include "app/controls/CHyperLink.h"
#include "app/dialogs/CBuildDirectoryDlg.h"
#include "app/dialogs/CIntelligentSearchingDialog.h"
#include "app/dialogs/CLostPartitionSearchingDialog.h"
#include "app/dialogs/CNewFileSaveDlg.h"
#include "app/dialogs/CPreviewLoadingDlg.h"
#include "app/dialogs/CRBClickRecoverFileDlg.h"
#include "app/dialogs/CRecoveringDlg.h"
#include "engine/model/CFATFileProperties.h"
#include "engine/model/CFileNode.h"
#include "engine/model/EngineCallbacks.h"
#include "platform/ui/Seams.h"

namespace {

// A desktop where no browser or file manager starts.
class DeadShell : public velta::ui::IShell {
public:
    // Each override only returns false or 0, so the nohelp and nofolder modes meet a shell that
    // refuses whatever it is asked.
    bool OpenUrl(const std::string&) override { return false; }
    bool ShowItemsInFolder(const std::vector<std::string>&) override { return false; }
    int ShowHelpTopic(int) override { return 0; }
};

// Copies stand still in a local loop until the program is ended.
void Hold() {
    // The nested loop blocks the caller but still handles the events of its thread. Nothing here
    // calls quit on it, so the numbers set before the call stay as they are.
    QEventLoop loop;
    loop.exec();
}

// Puts fixed progress numbers in place of the copy and then holds, so the dialog stands as if part
// way through.
class HeldRecovering : public CRecoveringDlg {
public:
    using CRecoveringDlg::CRecoveringDlg;

protected:
    int RunRecovery(IFileRecoverCallback* cb, CFileSystemNode*, std::string&) override {
        // The node and the string argument are ignored and no file is touched; the callback alone
        // feeds the dialog.
        cb->SetCurrentFile("Pictures/Holiday 2021/IMG_0042.JPG");
        cb->FilesDone(17);
        // 734 MiB of the sample tree's 42 * 48 = 2016 MiB is about 36 percent, next to 17 of 42
        // files, about 40 percent.
        cb->BytesDone(uint64_t{734} << 20);
        // Must come after the callback calls and before Hold(), which keeps the method from going
        // on.
        RefreshProgress();
        Hold();
        return 0;
    }
};

class HeldRecoverFile : public CRBClickRecoverFileDlg {
public:
    using CRBClickRecoverFileDlg::CRBClickRecoverFileDlg;

protected:
    int RunRecovery(IFileRecoverCallback* cb) override {
        // With the 1000000 byte file made in main this is 40 percent.
        cb->BytesDone(400000);
        RefreshProgress();
        Hold();
        return 0;
    }
};

class HeldPreviewLoading : public CPreviewLoadingDlg {
public:
    using CPreviewLoadingDlg::CPreviewLoadingDlg;

protected:
    int RunRecovery(IFileRecoverCallback* cb) override {
        // 700000 of the 1000000 bytes set in main, so 70 percent.
        cb->BytesDone(700000);
        RefreshProgress();
        Hold();
        return 0;
    }
};

// Builds root, one directory and 42 checked files of 48 MiB each; the caller gets the bare root
// pointer.
CFileSystemNode* SampleTree() {
    CFileSystemNode* root = CreateFileSystemNode();
    CFileSystemNode* part = CreateFileSystemNode();
    auto* p = CreateFATFileProperties();
    p->SetName("part");
    p->SetAttributes(kAttrDirectory);
    p->SetCheckState(kCheckFull);
    part->SetProperties(p);
    for (int i = 0; i < 42; ++i) {
        CFileNode* f = CreateFileNode();
        auto* fp = CreateFATFileProperties();
        fp->SetName("f.jpg");
        fp->SetFileSize(int64_t{48} << 20);
        fp->SetCheckState(kCheckFull);
        f->SetProperties(fp);
        part->AddChild(f);
    }
    // The directory is counted once its files are attached, and the root once the directory is, so
    // neither works from an incomplete child list.
    part->RecomputeStatistics();
    root->AddChild(part);
    root->RecomputeStatistics();
    return root;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication exists, so that the font setup finds it; the last argument replaces
    // a value already in the environment.
    setenv("FONTCONFIG_FILE", VELTA_TEST_FONTCONFIG, 1);
    QApplication app(argc, argv);
    const std::string which = argc > 1 ? argv[1] : "build";
    if (which == "build" || which == "preview") {
        CBuildDirectoryDlg dlg(which == "build" ? CBuildDirectoryDlg::kTemplate : CBuildDirectoryDlg::kPreviewTemplate);
        dlg.Create();
        // Gives the bar a range of 100, so that position 62 reads as 62 percent; the preview
        // template gets no step text or range here.
        if (which == "build") dlg.BeginStep("Building Directories...", 100);
        dlg.SetPos(62);
        return app.exec();
    }
    if (which == "recovering") {
        CFileSystemNode* root = SampleTree();
        HeldRecovering dlg(root, nullptr, "/tmp");
        // DoModal leads into RunRecovery, which holds, so this return waits until the program is
        // ended.
        return dlg.DoModal();
    }
    if (which == "recoverfile") {
        CFileNode* node = CreateFileNode();
        auto* fp = CreateFATFileProperties();
        fp->SetName("IMG_0042.JPG");
        fp->SetFileSize(1000000);
        node->SetProperties(fp);
        // The first two arguments can be null because the override reads no device and copies
        // nothing.
        HeldRecoverFile dlg(nullptr, nullptr, node, "/tmp/IMG_0042.JPG");
        return dlg.DoModal();
    }
    if (which == "loading") {
        CFileNode* node = CreateFileNode();
        auto* fp = CreateFATFileProperties();
        fp->SetName("letter.doc");
        fp->SetFileSize(1000000);
        node->SetProperties(fp);
        HeldPreviewLoading dlg(nullptr, nullptr, node, "/tmp/~@!preview.doc");
        return dlg.DoModal();
    }
    if (which == "saveresult") {
        CNewFileSaveDlg dlg;
        dlg.Open();
        dlg.m_outputFolders = {"/home/user/Recovered/Recovered data 2026-12-16-1-20-5"};
        dlg.SetSavePath("/home/user/Documents/Recovered files from the camera card");
        dlg.SetResult(40, 42);
        // Runs after the folders, path and result are set and before the dialog is shown, so the
        // first picture is laid out for the long sample path.
        dlg.LayoutControls();
        dlg.ShowCentred(nullptr);
        return app.exec();
    }
    if (which == "savefailed") {
        CNewFileSaveDlg dlg;
        dlg.Open();
        dlg.m_outputFolders = {"/media/card/Recovered data 2026-12-16-1-20-5"};
        dlg.SetSavePath("/media/card");
        // One failure goes with 9 of 10: the name, the errno value for a full disk, a flag and the
        // name of the incomplete file.
        dlg.SetResult(9, 10, {{"Inode_15", ENOSPC, true, "Inode_15.incomplete"}});
        dlg.LayoutControls();
        dlg.ShowCentred(nullptr);
        return app.exec();
    }
    if (which == "search") {
        CIntelligentSearchingDialog dlg;
        dlg.Create();
        dlg.SetRange(0, 2000000);
        // Static storage lets the lambda below use it without capturing it.
        static SearchStats stats;
        const int64_t sample[8] = {1, 2, 118, 37, 1, 5120, 964, 2201};
        for (int i = 0; i < 8; ++i) stats.counters[i] = sample[i];
        dlg.SetStats(&stats);
        dlg.SetProgress(0);
        // The throttles let the second round through.
        QTimer::singleShot(400, &dlg, [&dlg] {
            // The first round only started the throttles. 400 ms is more than their 300 ms, so
            // this one is shown: 640000 of 2000000, or 32 percent.
            dlg.SetStats(&stats);
            dlg.SetProgress(640000);
        });
        return app.exec();
    }
    if (which == "lostsearch") {
        CLostPartitionSearchingDialog dlg;
        dlg.Create();
        // As the search calls it: a range of cylinder starts, step 1, one step a cylinder.
        dlg.SetRange(0, 16);
        dlg.SetStep(1);
        // Six steps of 1 in a range of 16 put the bar at 37.5 percent.
        for (int i = 0; i < 6; ++i) dlg.StepIt();
        // Six seconds of ticks: past the first estimate.
        for (int i = 0; i < 20; ++i) dlg.OnClockTick();
        return app.exec();
    }
    if (which == "nohelp" || which == "nofolder") {
        // Has to be in place before the help or link call, which would otherwise go to the usual
        // shell.
        velta::ui::SetShell(std::make_shared<DeadShell>());
        if (which == "nohelp") {
            OpenHelp(15);
        } else {
            CHyperLink link(1);
            // An existing folder, so the click gets past the link's path check and reaches the
            // shell's refusal.
            link.SetLinkTarget("/tmp");
            link.OnClicked();
        }
        return 0;
    }
    return 2;
}
