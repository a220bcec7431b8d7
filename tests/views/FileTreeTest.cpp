// The folder tree window: expansion, ticking by click, double click and the space bar, the list it fills, and the
// preview a double click asks for.
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "views/browser/CFileListCtrl.h"
#include "views/browser/CFileSelectCtrlContainer.h"
#include "views/browser/CFileTreeCtrl.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/UiThread.h"

using namespace velta::test;

namespace {

// Drives the folder tree with mouse clicks, key events and direct calls, then compares what has to
// agree: the check state held in the nodes, the state the model gives for a row, and the number of
// checksChanged signals. ShownTree supplies a small node tree and a visible container in which the
// tree pane and the file list work together, so a selection made in one shows in the other. The
// root has to be set before an index is taken, because the rows come from it. The last test ticks
// 20,000 files and holds the statistics against a separate count.
TEST(FileTree, EmptyRootOnePartitionExpandedSeveralNot) {
    CFileTreeCtrl pane;
    pane.resize(300, 300);
    pane.show();
    FileTreeHandle<CFileSystemNode> empty(CreateFileSystemNode());
    pane.SetRootNode(empty.get());
    EXPECT_EQ(pane.Model().rowCount(), 0);
    EXPECT_EQ(pane.SelectedNode(), nullptr);

    TreeFixture f;
    pane.SetRootNode(f.root.get());
    EXPECT_EQ(pane.SelectedNode(), f.c);
    EXPECT_TRUE(pane.Tree().isExpanded(pane.Model().index(0, 0)));

    AddPartition(f.root.get(), "E");
    // Passing the same root again applies the expansion rule afresh: with two partitions at the
    // top level the first row is collapsed, though it was open a moment ago.
    pane.SetRootNode(f.root.get());
    EXPECT_FALSE(pane.Tree().isExpanded(pane.Model().index(0, 0)));
}

struct ShownTree {
    ShownTree() {
        container.resize(700, 400);
        container.show();
        container.Tree()->SetRootNode(f.root.get());
        // The tests take click positions from the laid-out rows, so the window must be on screen
        // before they begin. A fatal ASSERT cannot be used in a constructor, hence EXPECT here.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&container));
    }
    CTreeCtrlPlus& tree() { return container.Tree()->Tree(); }
    // Looks the row up anew on each call: second child of the first top-level row. It holds while
    // the fixture has mid in that place; an index kept across a new SetRootNode would no longer be
    // valid.
    QModelIndex MidIndex() {
        const QModelIndex c = container.Tree()->Model().index(0, 0);
        return container.Tree()->Model().index(1, 0, c);
    }
    // Declared before the container so that it is destroyed after it: the panes are gone before
    // the nodes they were given.
    TreeFixture f;
    CFileSelectCtrlContainer container;
};

TEST(FileTree, ClicksOnTheBoxTickThenUntickTheWholeFolder) {
    ShownTree t;
    QSignalSpy spy(t.container.Tree(), &CFileTreeCtrl::checksChanged);
    t.f.c->ToggleCheck(t.f.mid->GetFirstChild(), false);  // "deep" ticked: mid is partly ticked
    ASSERT_EQ(CheckOf(t.f.mid), kCheckPartial);
    const QModelIndex mid = t.MidIndex();
    EXPECT_EQ(mid.data(Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
    const QPoint box = t.tree().CheckRect(mid).center();
    // A click on a partly ticked box goes to fully ticked, not to empty, and takes the subfolder
    // along. The next click at the same point clears both, so the cycle is partial, full, none.
    QTest::mouseClick(t.tree().viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(CheckOf(t.f.mid), kCheckFull);
    EXPECT_EQ(CheckOf(t.f.mid->GetFirstChild()), kCheckFull);
    // The ToggleCheck call on the node above raised no signal, so this one belongs to the click.
    // It is one signal for the whole subtree, not one for each node changed.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(mid.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    QTest::mouseClick(t.tree().viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(CheckOf(t.f.mid), kCheckNone);
    EXPECT_EQ(CheckOf(t.f.mid->GetFirstChild()), kCheckNone);
    EXPECT_EQ(spy.count(), 2);
    FileStatistics s{};
    ASSERT_TRUE(t.f.c->GetStatistics(&s));
    // Zero here means that the tick placed on "deep" at the start was cleared too, and that the
    // totals followed the second click.
    EXPECT_EQ(s.checkedFiles, 0u);
    EXPECT_FALSE(t.container.Tree()->IsToggling());
}

TEST(FileTree, SpaceTogglesOnceOnReleaseAndADoubleClickOnTheBoxDoesNotExpand) {
    ShownTree t;
    QSignalSpy spy(t.container.Tree(), &CFileTreeCtrl::checksChanged);
    const QModelIndex mid = t.MidIndex();
    t.tree().setCurrentIndex(mid);
    t.tree().setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // A held key sends repeated presses and also releases marked as auto-repeat. If the tree acted
    // on any of these, holding the space bar would flip the tick back and forth; the final
    // release, without the repeat mark, is what toggles.
    for (QKeyEvent* e : {&press, &repeat, &repeatRelease, &repeat}) QApplication::sendEvent(&t.tree(), e);
    EXPECT_EQ(spy.count(), 0) << "nothing until the key comes up";
    QApplication::sendEvent(&t.tree(), &release);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(CheckOf(t.f.mid), kCheckFull);

    ASSERT_FALSE(t.tree().isExpanded(mid));
    QTest::mouseDClick(t.tree().viewport(), Qt::LeftButton, {}, t.tree().CheckRect(mid).center());
    EXPECT_FALSE(t.tree().isExpanded(mid));
    // The space bar accounts for one signal, so two or more shows that the double click reached
    // the box. How many ticks a double click makes is left open.
    EXPECT_GE(spy.count(), 2);
}

TEST(FileTree, ASecondTickWhileOneRunsIsIgnoredAndTheMainWindowIsLocked) {
    ShownTree t;
    CFileTreeCtrl* pane = t.container.Tree();
    QSignalSpy spy(pane, &CFileTreeCtrl::checksChanged);
    bool lockedDuringJob = false;
    bool paintsOffDuringJob = false;
    const QModelIndex mid = t.MidIndex();
    // The runner is called from inside ToggleItemCheck, after the window is locked and before the
    // job has run. The nested call below therefore arrives in the middle of a toggle; were it not
    // ignored, it would start a second toggle and undo the first.
    pane->SetJobRunner([&](const std::function<void()>& job) {
        // What a queued click would do while the worker runs.
        pane->ToggleItemCheck(mid);
        lockedDuringJob = velta::ui::MainWindowLock::IsLocked();
        paintsOffDuringJob = !t.tree().updatesEnabled();
        // A replaced runner has to run the job itself. Without this line the tick would not be
        // carried out and mid would stay unticked.
        velta::ui::WaitForWorker(job);
    });
    pane->ToggleItemCheck(mid);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(CheckOf(t.f.mid), kCheckFull) << "ticked once, not ticked and unticked";
    EXPECT_TRUE(lockedDuringJob);
    EXPECT_TRUE(paintsOffDuringJob);
    EXPECT_FALSE(velta::ui::MainWindowLock::IsLocked());
    EXPECT_TRUE(t.tree().updatesEnabled());
}

TEST(FileTree, SelectingAFolderFillsTheList) {
    ShownTree t;
    t.tree().setCurrentIndex(t.MidIndex());
    CFileListCtrl* list = t.container.List();
    EXPECT_EQ(list->ShownFolder(), t.f.mid);
    // mid also holds the folder "deep", yet one node is shown: the list takes the files of a
    // folder and leaves its subfolders to the tree.
    ASSERT_EQ(list->ShownNodes().size(), 1u);
    EXPECT_STREQ(list->ShownNodes()[0]->GetProperties()->GetName(), "a.txt");
}

TEST(FileTree, SelectFileNodeShowsItsFolderAndSelectsIt) {
    ShownTree t;
    CFileListCtrl* list = t.container.List();
    CFileNode* pic = t.f.mid->GetFirstChild()->GetFirstChild();
    ASSERT_STREQ(pic->GetProperties()->GetName(), "pic.jpg");
    // Makes sure the folder is not on show yet, so the checks after SelectFileNode prove a change
    // and not a state that was there before.
    ASSERT_NE(list->ShownFolder(), pic->GetParent());
    ASSERT_TRUE(list->SelectFileNode(pic));
    EXPECT_EQ(list->ShownFolder(), pic->GetParent());
    EXPECT_EQ(list->GetNodeAt(list->GetSelectedIndex()), pic);
    EXPECT_EQ(t.container.Tree()->SelectedNode(), pic->GetParent());
    EXPECT_TRUE(t.tree().isExpanded(t.MidIndex())) << "the folders above were opened";
    // A node the tree cannot show is not selected.
    FileTreeHandle<CFileSystemNode> other(CreateFileSystemNode());
    CFileNode* stray = AddFile(AddPartition(other.get(), "X"), "stray.txt");
    EXPECT_FALSE(list->SelectFileNode(stray));
}

TEST(FileTree, ADoubleClickOnAFileAsksThePageForItsPreview) {
    ShownTree t;
    CFileListCtrl* list = t.container.List();
    list->ShowDirectory(t.f.c, t.f.mid);
    QSignalSpy commands(list, &CFileListCtrl::commandForPage);
    // Column 2 lies away from the tick box, so the double click must open the preview and leave
    // the check state alone.
    const QModelIndex nameCell = list->Model().index(0, 2);
    QTest::mouseDClick(list->List().viewport(), Qt::LeftButton, {}, list->List().visualRect(nameCell).center());
    ASSERT_GE(commands.count(), 1);
    // Other commands may be sent before the preview, so the last one is examined and the count has
    // just a lower bound.
    EXPECT_EQ(commands.back().at(0).toInt(), CFileListCtrl::kPreviewCommand);
    EXPECT_EQ(CheckOf(list->GetNodeAt(0)), kCheckNone) << "a double click off the box ticks nothing";
}

TEST(FileTree, TickingABigSubtreeMatchesABruteForceCount) {
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    CFileSystemNode* p = AddPartition(root.get(), "P");
    CFileNode* big = AddFolder(p, "big");
    for (int folder = 0; folder < 20; ++folder) {
        CFileNode* sub = AddTestNode(big, Folder("f" + std::to_string(folder)), false);
        for (int i = 0; i < 1000; ++i) AddTestNode(sub, new TestFileProperties("x" + std::to_string(i), i), false);
    }
    AddFile(p, "outside.bin", 3);
    // The statistics are worked out here, once the whole tree stands, so that ticking starts from
    // correct totals.
    p->RecomputeStatistics();
    CFileSelectCtrlContainer container;
    container.resize(600, 400);
    container.show();
    container.Tree()->SetRootNode(root.get());
    const QModelIndex bigAt = container.Tree()->Model().index(0, 0, container.Tree()->Model().index(0, 0));
    ASSERT_EQ(container.Tree()->Model().NodeAt(bigAt), big);
    container.Tree()->ToggleItemCheck(bigAt);
    FileStatistics s{};
    ASSERT_TRUE(p->GetStatistics(&s));
    const FileStatistics hand = CountByHand(p);
    EXPECT_EQ(s.checkedFiles, 20000u);
    EXPECT_EQ(s.checkedFiles, hand.checkedFiles);
    EXPECT_EQ(s.checkedSize, hand.checkedSize);
    EXPECT_EQ(s.files, hand.files);
    // 20 folders of 1000 files give 20000 ticked files, while outside.bin stays unticked: 20000 of
    // 20001, so the partition is partly ticked.
    EXPECT_EQ(CheckOf(p), kCheckPartial);
    EXPECT_TRUE(container.Tree()->Tree().updatesEnabled());
}

}  // namespace
