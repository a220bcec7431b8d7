// The single-file recovery box, driven by a fake writer on a fake clock: percent, name and time left, a failure's
// one message, and Abort; and a real copy from a card pulled out halfway through the file.
#include <QApplication>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "ProgressTestSupport.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "app/dialogs/CRBClickRecoverFileDlg.h"
#include "engine/model/CFATFileProperties.h"
#include "engine/model/CFileNode.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/IFileProperties.h"
#include "engine/volume/FileSystemOpeners.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "support/FixtureCache.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"

using namespace velta::ui;
using velta::test::FakeClock;
using velta::test::ScriptedBoxes;

namespace {

// The single-file box with a scripted writer.
using FakeOne = std::function<int(CRBClickRecoverFileDlg&, IFileRecoverCallback*)>;

// Swaps the writer for the test's lambda: DoModal reaches the overridden RunRecovery, which hands
// the lambda the live dialog and the callback a real writer would report to. What the lambda
// returns stands for the writer's result code, so a test checks texts mid-copy and then picks the
// outcome.
class FakeRecoverFileDlg : public CRBClickRecoverFileDlg {
public:
    FakeRecoverFileDlg(CFileNode* node, FakeOne run) : CRBClickRecoverFileDlg(nullptr, nullptr, node, "/nowhere/f"), m_run(std::move(run)) {}

protected:
    int RunRecovery(IFileRecoverCallback* callback) override { return m_run(*this, callback); }

private:
    FakeOne m_run;
};

// The size given here is what the percent is measured against: with 1000, a report of 250 bytes
// reads as 25%.
std::unique_ptr<CFileNode, FileTreeDeleter> OneFile(int64_t size) {
    std::unique_ptr<CFileNode, FileTreeDeleter> node(CreateFileNode());
    auto* p = CreateFATFileProperties();
    p->SetName("photo.jpg");
    p->SetFileSize(size);
    p->SetCheckState(kCheckFull);
    node->SetProperties(p);
    return node;
}

TEST(RBClickRecoverFileDlg, AnEmptyFileShowsAHundredPercentAtOnce) {
    ScriptedBoxes boxes;
    // Size 0 would make the percent a division by zero. The box has to read 100% as soon as the
    // writer starts, before BytesDone is called.
    auto node = OneFile(0);
    FakeRecoverFileDlg dlg(node.get(), [](CRBClickRecoverFileDlg& d, IFileRecoverCallback*) {
        EXPECT_EQ(d.GetItemText(velta::res::recover_file::kPercent), "100%");
        EXPECT_EQ(d.windowTitle().toStdString(), "Recovering...");
        return kRecoverDone;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(boxes.Asked().empty());
}

TEST(RBClickRecoverFileDlg, ProgressFailureAndAbort) {
    FakeClock clock;
    ScriptedBoxes boxes(IDOK);
    auto node = OneFile(1000);
    FakeRecoverFileDlg running(node.get(), [&](CRBClickRecoverFileDlg& d, IFileRecoverCallback* cb) {
        EXPECT_EQ(d.GetItemText(velta::res::recover_file::kPercent), "0%");
        clock.Advance(501);
        // 250 bytes in 501 ms leave 750 bytes at the same rate, about 1503 ms, which the box shows
        // as 00:00:02.
        EXPECT_EQ(cb->BytesDone(250), 0);
        EXPECT_EQ(d.GetItemText(velta::res::recover_file::kFileName), "photo.jpg");
        EXPECT_EQ(d.GetItemText(velta::res::recover_file::kPercent), "25%");
        EXPECT_EQ(d.GetItemText(velta::res::recover_file::kRemaining), "00:00:02");
        clock.Advance(501);
        EXPECT_EQ(cb->BytesDone(2000), 0);  // more than the size never shows more than 100%
        EXPECT_EQ(d.GetItemText(velta::res::recover_file::kPercent), "100%");
        // This dialog answers 1 to FilesDone, while CRecoveringDlg answers 0 to the same call.
        EXPECT_EQ(cb->FilesDone(1), 1);
        return kRecoverFailed;
    });
    // A failure and an abort both end in IDCANCEL, so a caller can't tell them apart by the return
    // value. The difference the user sees is the one warning box.
    EXPECT_EQ(running.DoModal(), IDCANCEL);
    ASSERT_EQ(boxes.Asked().size(), 1u);
    EXPECT_EQ(boxes.Asked()[0].text, "Failed to recover this file.");
    EXPECT_EQ(boxes.Asked()[0].icon, MB_WARNING_ICON);
    EXPECT_EQ(boxes.Asked()[0].buttons, MB_BUTTON_OK);

    // Abort doesn't interrupt the writer. It sets the cancelled state and disables the button, and
    // the copy learns of it from the -1 that its next BytesDone returns. If that answer were 0,
    // the lambda would return kRecoverDone and the IDCANCEL check below would fail.
    FakeRecoverFileDlg aborted(node.get(), [](CRBClickRecoverFileDlg& d, IFileRecoverCallback* cb) {
        d.SendCommand(IDCANCEL);
        EXPECT_TRUE(d.IsCancelled());
        EXPECT_FALSE(d.Item(IDCANCEL)->isEnabled());
        return cb->BytesDone(1) == -1 ? kRecoverCancelled : kRecoverDone;
    });
    EXPECT_EQ(aborted.DoModal(), IDCANCEL);
    // The list of boxes runs on from the first dialog, so a size of 1 is the earlier failure
    // message and nothing new.
    EXPECT_EQ(boxes.Asked().size(), 1u);  // no question, no message
}

// The card goes while the file is copied: the box says how far it answered in place of a bare failure, and the
// copy asks it little more.
TEST(RBClickRecoverFileDlg, ACardPulledOutDuringTheCopySaysSo) {
    std::string why;
    const std::string fixture = velta::test::CachedFixture("make-unplugged-disk.sh", "", "unplugged-disk", why);
    ASSERT_FALSE(fixture.empty()) << why;
    const auto layout = velta::test::ReadManifest(fixture + "/layout");
    ASSERT_EQ(layout.size(), 2u);
    // The manifest row gives the volume's start and length in 512-byte sectors. Cutting the image
    // to that range makes sector 0 of the card the volume's boot sector, so the sector numbers
    // below count from the volume and not from the disk.
    const uint64_t start = std::stoull(layout[0][1]), sectors = std::stoull(layout[0][2]);
    MemoryDevice card(velta::test::ReadFileBytes(fixture + "/disk.img").substr(start * 512, sectors * 512));
    const FileSystemOpener& fat = FileSystemOpenerOf(FileSystemFamily::kFat);
    FileTreeHandle<CFileNode> tree = std::move(fat.buildQuickTree(fat.treeType(&card), &card, nullptr, {}).root);
    ASSERT_NE(tree, nullptr);
    // The deleted Notes/E.TXT, as the deleted-file page lists it.
    CFileNode* file = nullptr;
    // Looks one level deep, at the children of the root's entries. Deleting a FAT entry overwrites
    // the first byte of its name, so E.TXT can be found only as "#.TXT".
    for (CFileNode* f = tree->GetFirstChild(); f != nullptr && file == nullptr; f = f->GetNextSibling()) {
        for (CFileNode* c = f->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            if (std::string(c->GetProperties()->NameText()) == "#.TXT") file = c;
        }
    }
    ASSERT_NE(file, nullptr);
    int64_t cluster0 = 0;
    uint32_t spc = 0;
    std::unique_ptr<IDataRunList> runs(file->GetProperties()->CreateDataRunList());
    ASSERT_TRUE(file->GetGeometry(&cluster0, &spc) && runs && runs->GetRunCount() > 0);
    // The run's start is in clusters and cluster0 is a sector: with cluster0 200, 4 sectors a
    // cluster and a run starting at 10, the file begins at sector 240.
    const uint64_t first = static_cast<uint64_t>(cluster0 + runs->Runs()[0].start * spc);
    // Set after the tree and the run list were built, so their reads still succeed. The file must
    // run on past its first 100 sectors, or the copy would finish without meeting the gap.
    card.GoneFrom(first + 100);

    ScriptedBoxes boxes(IDOK);
    const std::string target = velta::test::ScratchDir("pulled-out-copy") + "/d.txt";
    CRBClickRecoverFileDlg dlg(nullptr, &card, file, target);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(boxes.Asked().size(), 1u);
    ASSERT_TRUE(card.GoneAtSector().has_value());
    // 2048 sectors of 512 bytes make one MiB, and the division drops the rest: sector 5000 is
    // reported as 2 MB.
    const std::string megabytes = std::to_string(*card.GoneAtSector() / 2048);
    EXPECT_EQ(boxes.Asked()[0].text, "The device stopped answering after " + megabytes + " MB. Was it removed?");
    // Bounds the retries: a copy that went on asking for the remaining sectors one by one would
    // hold the user before the dead card.
    EXPECT_LE(card.ReadsAfterGone(), 64u);
}

}  // namespace
