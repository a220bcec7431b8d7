// The preview-loading box: a real file written to its temporary path, a failure's one message, Abort, the close
// button that leaves the copy running, and an empty file.
#include <QApplication>
#include <gtest/gtest.h>

#include "ProgressTestSupport.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "app/dialogs/CPreviewLoadingDlg.h"
#include "engine/fat/CFATDBR.h"
#include "engine/fat/FATQuickTree.h"
#include "engine/model/CFATFileProperties.h"
#include "engine/model/CFileNode.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IFileProperties.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "storage/device/CImageFileDevice.h"
#include "support/TestSupport.h"

using namespace velta::ui;
using velta::test::ScriptedBoxes;
namespace ids = velta::res::preview_loading;

namespace {

using FakeLoad = std::function<int(CPreviewLoadingDlg&, IFileRecoverCallback*)>;

// Runs the preview-loading box with a scripted copy in place of the real one. DoModal calls
// RunRecovery, which hands the dialog and its callback to the test's function, so a case can read
// the controls, press buttons and report progress while the box is open. The function's return
// code then decides what DoModal returns and whether a message appears; ScriptedBoxes records the
// messages. The first case uses the real dialog on a FAT image instead.
class FakePreviewLoadingDlg : public CPreviewLoadingDlg {
public:
    // The device is null and the path leads nowhere: the overridden RunRecovery uses neither.
    FakePreviewLoadingDlg(CFileNode* node, FakeLoad run) : CPreviewLoadingDlg(nullptr, nullptr, node, "/nowhere"), m_run(std::move(run)) {}

protected:
    int RunRecovery(IFileRecoverCallback* callback) override { return m_run(*this, callback); }

private:
    FakeLoad m_run;
};

// The caller owns the node and must keep it alive while a dialog holds the raw pointer. The size
// sets the percentage shown at the start: 0% for 1000 bytes, 100% for none.
std::unique_ptr<CFileNode, FileTreeDeleter> OneFile(int64_t size) {
    std::unique_ptr<CFileNode, FileTreeDeleter> node(CreateFileNode());
    auto* p = CreateFATFileProperties();
    p->SetName("letter.doc");
    p->SetFileSize(size);
    node->SetProperties(p);
    return node;
}

// Searches depth first: each child is compared before its own children, and those before its next
// sibling. The starting node itself is not compared. Case is ignored because FAT short names are
// stored in capitals. The result still belongs to the tree.
CFileNode* FindByName(CFileNode* node, const char* name) {
    for (CFileNode* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        if (c->GetProperties() != nullptr && strcasecmp(c->GetProperties()->GetName(), name) == 0) return c;
        if (CFileNode* found = FindByName(c, name)) return found;
    }
    return nullptr;
}

TEST(PreviewLoadingDlg, AFoundFileIsWrittenToTheTemporaryPath) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"mkfs.fat", "mcopy"}));
    const std::string dir = velta::test::ScratchDir("preview");
    // Random content makes a missing or misplaced piece show up when the copy is compared.
    ASSERT_EQ(velta::test::RunShell("cd '" + dir + "' && head -c 70000 /dev/urandom > p.bin && mkfs.fat -C img.fat 8192 >/dev/null && "
                                    "mcopy -i img.fat p.bin ::/"),
              0);
    CImageFileDevice device((dir + "/img.fat").c_str());
    ASSERT_TRUE(device.Open());
    uint8_t boot[512] = {};
    ASSERT_TRUE(device.ReadSectors(boot, 0, 1));
    // The boot sector's volume type selects the evidence the tree is built with. The device is
    // declared before the tree and the dialog, so it outlives both.
    FileTreeHandle<> tree(QuickBuildFATTree(0, FATEvidenceForVolumeType(CFATDBR(boot).GetType()), &device, nullptr, true));
    ASSERT_NE(tree, nullptr);
    CFileNode* node = FindByName(tree.get(), "p.bin");
    ASSERT_NE(node, nullptr);
    ScriptedBoxes boxes;
    CPreviewLoadingDlg dlg(nullptr, &device, node, dir + "/~@!preview.tmp");
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(boxes.Asked().empty());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing 70000 random bytes.
    EXPECT_TRUE(velta::test::ReadFileBytes(dir + "/~@!preview.tmp") == velta::test::ReadFileBytes(dir + "/p.bin"));
}

TEST(PreviewLoadingDlg, AFailureSaysSoOnceAndAbortSaysNothing) {
    ScriptedBoxes boxes(IDOK);
    auto node = OneFile(1000);
    // These checks run inside DoModal before any progress is reported, so they see the box as it
    // opens.
    FakePreviewLoadingDlg failing(node.get(), [](CPreviewLoadingDlg& d, IFileRecoverCallback*) {
        EXPECT_EQ(d.GetItemText(ids::kStatus), "Loading file...");
        EXPECT_EQ(d.GetItemText(ids::kPercent), "0%");
        EXPECT_EQ(d.windowTitle().toStdString(), "Loading...");
        // The 22-pixel button starts 25 pixels from the right edge, which leaves a margin of 3.
        EXPECT_EQ(d.Item(ids::kClose)->geometry(), QRect(d.width() - 25, 7, 22, 22));
        return kRecoverFailed;
    });
    EXPECT_EQ(failing.DoModal(), IDCANCEL);
    ASSERT_EQ(boxes.Asked().size(), 1u);
    EXPECT_EQ(boxes.Asked()[0].text, "Failed to preview this file.");
    EXPECT_EQ(boxes.Asked()[0].icon, MB_INFORMATION_ICON);
    EXPECT_EQ(boxes.Asked()[0].buttons, MB_BUTTON_OK);

    FakePreviewLoadingDlg aborted(node.get(), [](CPreviewLoadingDlg& d, IFileRecoverCallback* cb) {
        EXPECT_EQ(cb->BytesDone(10), 0);
        // Abort sets a flag and changes the title, but the copy has to notice it: BytesDone
        // answers 0 to carry on and -1 once cancelled.
        d.SendCommand(IDCANCEL);
        EXPECT_TRUE(d.IsCancelled());
        EXPECT_EQ(d.windowTitle().toStdString(), "Cancelling...");
        // If either answer were wrong, kRecoverDone would end the box with IDOK and the check
        // after DoModal would fail.
        return cb->BytesDone(10) == -1 && cb->IsCancelled() == -1 ? kRecoverCancelled : kRecoverDone;
    });
    EXPECT_EQ(aborted.DoModal(), IDCANCEL);
    // Still the one message from the failing dialog above; the two share the recorder.
    EXPECT_EQ(boxes.Asked().size(), 1u);
}

TEST(PreviewLoadingDlg, TheCloseButtonLeavesTheCopyRunningToItsEnd) {
    ScriptedBoxes boxes(IDOK);
    auto node = OneFile(1000);
    int answered = 0;
    FakePreviewLoadingDlg dlg(node.get(), [&](CPreviewLoadingDlg& d, IFileRecoverCallback* cb) {
        // Unlike Abort, this hides the box without cancelling, so the callback must go on
        // answering as before.
        d.SendCommand(ids::kClose);
        EXPECT_FALSE(d.isVisible());
        for (int i = 0; i < 100; ++i) answered += cb->BytesDone(10) == 0 ? 1 : 0;
        // FilesDone answers 1 to carry on where BytesDone answers 0. With the hundred calls above,
        // which add up to the file's 1000 bytes, that makes 101.
        answered += cb->FilesDone(1) == 1 ? 1 : 0;
        return kRecoverDone;
    });
    // The copy finished, yet the result is IDCANCEL because the box was closed first.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(dlg.IsCancelled());
    EXPECT_EQ(answered, 101);
    EXPECT_TRUE(boxes.Asked().empty());
}

TEST(PreviewLoadingDlg, AnEmptyFileIsAHundredPercentFromTheStart) {
    auto node = OneFile(0);
    FakePreviewLoadingDlg dlg(node.get(), [](CPreviewLoadingDlg& d, IFileRecoverCallback*) {
        // No progress has been reported yet; a size of zero must not be divided by.
        EXPECT_EQ(d.GetItemText(ids::kPercent), "100%");
        EXPECT_EQ(d.ItemAs<ProgressCtrl>(ids::kProgress)->GetPos(), 100);
        return kRecoverDone;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

}  // namespace
