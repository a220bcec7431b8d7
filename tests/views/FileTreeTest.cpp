// The folder tree: labels, images, the category filter, sorting, the lazy rows, and ticking by click, double click
// and the space bar.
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

std::string Label(const QModelIndex& i) { return i.data().toString().toStdString(); }

struct TreeFixture {
    TreeFixture() {
        root.reset(CreateFileSystemNode());
        c = AddPartition(root.get(), "C", "DATA");
        zeta = AddFolder(c, "zeta");
        AddFile(zeta, "song.mp3");
        alpha = AddFolder(c, "Alpha", kStateDeleted);
        AddFile(alpha, "notes.txt");
        mid = AddFolder(c, "mid");
        AddFile(AddFolder(mid, "deep"), "pic.jpg", 100);
        AddFile(mid, "a.txt", 5);
        AddFile(c, "top.txt", 7);
        c->RecomputeStatistics();
    }
    FileTreeHandle<CFileSystemNode> root;
    CFileSystemNode* c;
    CFileNode* zeta;
    CFileNode* alpha;
    CFileNode* mid;
};

TEST(FileTreeModel, LabelsImagesAndSortedLazyRows) {
    TreeFixture f;
    FileTreeModel model;
    model.SetRootNode(f.root.get(), CategoryFilter{});
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex c = model.index(0, 0);
    EXPECT_EQ(Label(c), "C (DATA)");
    EXPECT_EQ(ChooseFolderImage(f.c), kImageDrive);
    EXPECT_EQ(model.rowCount(c), 0) << "children are made when first fetched";
    ASSERT_TRUE(model.hasChildren(c));
    ASSERT_TRUE(model.canFetchMore(c));
    model.fetchMore(c);
    ASSERT_EQ(model.rowCount(c), 3);
    EXPECT_EQ(Label(model.index(0, 0, c)), "Alpha");
    EXPECT_EQ(Label(model.index(1, 0, c)), "mid");
    EXPECT_EQ(Label(model.index(2, 0, c)), "zeta");
    EXPECT_EQ(model.NodeAt(model.index(0, 0, c)), f.alpha);
    EXPECT_EQ(ChooseFolderImage(f.alpha), kImageDeleted);
    EXPECT_EQ(model.parent(model.index(1, 0, c)), c);
}

TEST(FileTreeModel, ImageOrderTemporaryThenUnknownThenDeleted) {
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    CFileSystemNode* p = AddPartition(root.get(), "P");
    EXPECT_EQ(ChooseFolderImage(AddFolder(p, "a", kStateDeleted | kStateTemp | 0x10)), kImageTemporary);
    EXPECT_EQ(ChooseFolderImage(AddFolder(p, "b", kStateDeleted | 0x10)), kImageUnknownState);
    EXPECT_EQ(ChooseFolderImage(AddFolder(p, "c", kStateDeleted)), kImageDeleted);
    EXPECT_EQ(ChooseFolderImage(AddFolder(p, "d")), kImageFolder);
    static_cast<TestFileProperties*>(p->GetProperties())->state = kStateDeleted;
    EXPECT_EQ(ChooseFolderImage(p), kImageDeleted) << "a deleted root shows the mark, not the drive";
}

TEST(FileTreeModel, CategoryFilterHidesFoldersWithoutAMatchButNeverATopLevelOne) {
    TreeFixture f;
    FileTreeHandle<CFileSystemNode> empty(CreateFileSystemNode());
    CFileSystemNode* second = AddPartition(f.root.get(), "E");
    AddFile(second, "readme.txt");
    CategoryFilter photos{};
    photos.allFiles = photos.audioAll = photos.videoAll = 0;
    photos.photoAll = 1;
    FileTreeModel model;
    model.SetRootNode(f.root.get(), photos);
    ASSERT_EQ(model.rowCount(), 2) << "both partitions are shown, matching or not";
    const QModelIndex c = model.index(0, 0);
    model.fetchMore(c);
    ASSERT_EQ(model.rowCount(c), 1);
    const QModelIndex mid = model.index(0, 0, c);
    EXPECT_EQ(Label(mid), "mid");
    EXPECT_TRUE(model.ContainsMatchingFile(f.mid));
    EXPECT_FALSE(model.ContainsMatchingFile(f.zeta));
    model.fetchMore(mid);
    EXPECT_EQ(model.rowCount(mid), 1);
    EXPECT_FALSE(model.hasChildren(model.index(1, 0)));
}

TEST(FileTreeModel, NoSortBelowAFolderMarkedUnknown) {
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    CFileSystemNode* p = AddPartition(root.get(), "P");
    CFileNode* lost = AddFolder(p, "lost", 0x10);
    CFileNode* inner = AddFolder(lost, "inner");
    AddFolder(lost, "b");
    AddFolder(lost, "a");
    AddFolder(inner, "z");
    AddFolder(inner, "y");
    FileTreeModel model;
    model.SetRootNode(root.get(), CategoryFilter{});
    const QModelIndex top = model.index(0, 0);
    model.fetchMore(top);
    const QModelIndex lostAt = model.index(0, 0, top);
    model.fetchMore(lostAt);
    EXPECT_EQ(Label(model.index(0, 0, lostAt)), "a") << "the marked folder's own children are sorted";
    const QModelIndex innerAt = model.index(2, 0, lostAt);
    ASSERT_EQ(Label(innerAt), "inner");
    model.fetchMore(innerAt);
    EXPECT_EQ(Label(model.index(0, 0, innerAt)), "z") << "theirs keep the child order";
}

TEST(FileTreeModel, LocateExpandsOnlyTheWayToAFolder) {
    TreeFixture f;
    CFileSystemNode* second = AddPartition(f.root.get(), "E");
    CFileNode* inE = AddFolder(second, "inE");
    FileTreeModel model;
    model.SetRootNode(f.root.get(), CategoryFilter{});
    const QModelIndex deep = model.LocateNode(f.mid->GetFirstChild());
    ASSERT_TRUE(deep.isValid());
    EXPECT_EQ(Label(deep), "deep");
    EXPECT_TRUE(model.LocateNode(f.c).isValid()) << "the first top-level folder is found";
    EXPECT_FALSE(model.LocateNode(second).isValid()) << "another top-level folder is never itself a match";
    EXPECT_TRUE(model.LocateNode(inE).isValid());
}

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
    pane.SetRootNode(f.root.get());
    EXPECT_FALSE(pane.Tree().isExpanded(pane.Model().index(0, 0)));
}

struct ShownTree {
    ShownTree() {
        container.resize(700, 400);
        container.show();
        container.Tree()->SetRootNode(f.root.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&container));
    }
    CTreeCtrlPlus& tree() { return container.Tree()->Tree(); }
    QModelIndex MidIndex() {
        const QModelIndex c = container.Tree()->Model().index(0, 0);
        return container.Tree()->Model().index(1, 0, c);
    }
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
    QTest::mouseClick(t.tree().viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(CheckOf(t.f.mid), kCheckFull);
    EXPECT_EQ(CheckOf(t.f.mid->GetFirstChild()), kCheckFull);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(mid.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    QTest::mouseClick(t.tree().viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(CheckOf(t.f.mid), kCheckNone);
    EXPECT_EQ(CheckOf(t.f.mid->GetFirstChild()), kCheckNone);
    EXPECT_EQ(spy.count(), 2);
    FileStatistics s{};
    ASSERT_TRUE(t.f.c->GetStatistics(&s));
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
    for (QKeyEvent* e : {&press, &repeat, &repeatRelease, &repeat}) QApplication::sendEvent(&t.tree(), e);
    EXPECT_EQ(spy.count(), 0) << "nothing until the key comes up";
    QApplication::sendEvent(&t.tree(), &release);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(CheckOf(t.f.mid), kCheckFull);

    ASSERT_FALSE(t.tree().isExpanded(mid));
    QTest::mouseDClick(t.tree().viewport(), Qt::LeftButton, {}, t.tree().CheckRect(mid).center());
    EXPECT_FALSE(t.tree().isExpanded(mid));
    EXPECT_GE(spy.count(), 2);
}

TEST(FileTree, ASecondTickWhileOneRunsIsIgnoredAndTheMainWindowIsLocked) {
    ShownTree t;
    CFileTreeCtrl* pane = t.container.Tree();
    QSignalSpy spy(pane, &CFileTreeCtrl::checksChanged);
    bool lockedDuringJob = false;
    bool paintsOffDuringJob = false;
    const QModelIndex mid = t.MidIndex();
    pane->SetJobRunner([&](const std::function<void()>& job) {
        // What a queued click would do while the worker runs.
        pane->ToggleItemCheck(mid);
        lockedDuringJob = velta::ui::MainWindowLock::IsLocked();
        paintsOffDuringJob = !t.tree().updatesEnabled();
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
    ASSERT_EQ(list->ShownNodes().size(), 1u);
    EXPECT_STREQ(list->ShownNodes()[0]->GetProperties()->GetName(), "a.txt");
}

TEST(FileTree, SelectFileNodeShowsItsFolderAndSelectsIt) {
    ShownTree t;
    CFileListCtrl* list = t.container.List();
    CFileNode* pic = t.f.mid->GetFirstChild()->GetFirstChild();
    ASSERT_STREQ(pic->GetProperties()->GetName(), "pic.jpg");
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
    const QModelIndex nameCell = list->Model().index(0, 2);
    QTest::mouseDClick(list->List().viewport(), Qt::LeftButton, {}, list->List().visualRect(nameCell).center());
    ASSERT_GE(commands.count(), 1);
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
    EXPECT_EQ(CheckOf(p), kCheckPartial);
    EXPECT_TRUE(container.Tree()->Tree().updatesEnabled());
}

}  // namespace
