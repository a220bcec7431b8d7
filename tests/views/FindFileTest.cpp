// The find dialog over a browser: Find Next walks the list, then the folders after the selected one, wraps, and
// ends each series with the standard message box.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "BrowserTestSupport.h"
#include "platform/ui/Seams.h"
#include "views/browser/CFileListCtrl.h"
#include "views/browser/CFileSelectCtrlContainer.h"
#include "views/browser/CFileTreeCtrl.h"
#include "views/search/CFindFileDlg.h"
#include "views/search/TreeWalk.h"

using namespace velta::test;

namespace {

// Runs the find dialog against a browser over a small tree: partition C with the folders A, B and
// C, where "Q3 report.doc" in A and "REPORT.TXT" in B are the files that contain "report". Series
// presses Find Next until the dialog closes and returns the files selected on the way, while a
// hook collects the message texts in place of real boxes. The tests compare both with what is
// expected. The results-list test uses a list of its own beside the browser, and the last test
// steps through the tree rows without a dialog.
struct FindFixture {
    FindFixture() : root(CreateFileSystemNode()) {
        c = AddPartition(root.get(), "C");
        a = AddFolder(c, "A");
        q3 = AddFile(a, "Q3 report.doc");
        AddFile(a, "other.txt");
        b = AddFolder(c, "B");
        upper = AddFile(b, "REPORT.TXT");
        AddFolder(b, "report folder");
        x = AddFile(AddFolder(c, "C"), "x");
        c->RecomputeStatistics();
        browser.resize(800, 400);
        browser.show();
        browser.Tree()->SetRootNode(root.get());
        velta::ui::SetMessageBoxHook([this](const velta::ui::MessageBoxRequest& r) {
            messages.push_back(r.text);
            return 1;
        });
    }
    // The hook holds a pointer to this fixture, so it is taken out while messages still exists; a
    // box shown later would otherwise write into a destroyed object.
    ~FindFixture() { velta::ui::SetMessageBoxHook(nullptr); }

    // Presses Find Next until the dialog ends; the files selected on the way.
    std::vector<CFileNode*> Series(const std::string& text, bool matchCase, bool wholeWord) {
        CFindFileDlg find(root.get(), browser.List());
        find.m_name = text;
        find.m_matchCase = matchCase ? 1 : 0;
        find.m_wholeWord = wholeWord ? 1 : 0;
        EXPECT_TRUE(find.Create());
        std::vector<CFileNode*> visited;
        // The limit keeps a dialog that fails to end from hanging the test. Two matches need three
        // presses: two that select a file and one that brings the message.
        for (int i = 0; i < 10 && find.isVisible(); ++i) {
            const size_t before = messages.size();
            find.SendCommand(CFindFileDlg::kFindNext);
            // A press that adds a message has found nothing more, and the old selection still
            // stands. Counting it would list the last file twice.
            if (messages.size() == before) visited.push_back(browser.List()->GetNodeAt(browser.List()->GetSelectedIndex()));
        }
        EXPECT_FALSE(find.isVisible()) << "a series ends the dialog";
        find.DestroyWindow();
        return visited;
    }

    FileTreeHandle<CFileSystemNode> root;
    CFileSystemNode* c;
    CFileNode *a, *b, *q3, *upper, *x;
    CFileSelectCtrlContainer browser;
    std::vector<std::string> messages;
};

}  // namespace

TEST(FindFile, FindNextVisitsEveryMatchOnceThenSaysNoMore) {
    struct Case {
        const char* text;
        bool matchCase, wholeWord;
        int found;  // matches visited: Q3 report.doc, then REPORT.TXT
        const char* last;
    };
    // With match case, "report" misses REPORT.TXT. With whole word it finds nothing, since the
    // whole file name has to match, as "REPORT.TXT" does. The folder named "report folder" is not
    // a find in any row. The closing message depends on whether the series found something before
    // it ended.
    const Case cases[] = {
        {"report", false, false, 2, "No more files found."},
        {"report", true, false, 1, "No more files found."},
        {"report", false, true, 0, "No files found"},
        {"REPORT.TXT", false, true, 1, "No more files found."},
        {"zzz", false, false, 0, "No files found"},
        {"a<b", false, false, 0, "No files found"},
    };
    for (const Case& k : cases) {
        FindFixture f;
        const std::vector<CFileNode*> visited = f.Series(k.text, k.matchCase, k.wholeWord);
        const std::vector<CFileNode*> all{f.q3, f.upper};
        // The expected files are the first few of all: found = 1 gives just Q3 report.doc. The
        // REPORT.TXT row also has one match, but the second file, so its list is replaced below.
        std::vector<CFileNode*> expected(all.begin(), all.begin() + k.found);
        if (std::string(k.text) == "REPORT.TXT") expected = {f.upper};
        EXPECT_EQ(visited, expected) << k.text;
        ASSERT_EQ(f.messages.size(), 1u) << k.text;
        EXPECT_EQ(f.messages.back(), k.last) << k.text;
    }
}

TEST(FindFile, ASeriesThatBeginsMidwayWrapsRoundTheTree) {
    FindFixture f;
    // The user has opened B: its file is found first, then the walk wraps round to A.
    f.browser.Tree()->Tree().LocateNodeInTree(f.b);
    ASSERT_EQ(f.browser.List()->ShownFolder(), f.b);
    const std::vector<CFileNode*> visited = f.Series("report", false, false);
    // From B the walk passes "report folder" and folder C, wraps to A for Q3 report.doc, and comes
    // back to B for REPORT.TXT. The starting file is thus still found, but last.
    EXPECT_EQ(visited, (std::vector<CFileNode*>{f.q3, f.upper})) << "the selected file itself is passed over first";
    EXPECT_EQ(f.messages, std::vector<std::string>{"No more files found."});
}

TEST(FindFile, TheResultsListAloneIsSearchedWithoutATree) {
    FindFixture f;
    CFileListCtrl results;
    results.resize(400, 300);
    results.show();
    // Of the two files listed, x does not match, so the first press lands on REPORT.TXT. Q3
    // report.doc would match too, but it is not in this list, and the second press ends the series
    // without it.
    results.ShowFileList(f.root.get(), {f.x, f.upper});
    CFindFileDlg find(f.root.get(), &results);
    find.m_name = "report";
    ASSERT_TRUE(find.Create());
    find.SendCommand(CFindFileDlg::kFindNext);
    EXPECT_EQ(results.GetNodeAt(results.GetSelectedIndex()), f.upper);
    EXPECT_TRUE(f.messages.empty());
    find.SendCommand(CFindFileDlg::kFindNext);
    EXPECT_EQ(f.messages, std::vector<std::string>{"No more files found."});
    EXPECT_FALSE(find.isVisible());
    find.DestroyWindow();
}

TEST(FindFile, NextTreeItemIsAWrappingPreOrderWalk) {
    FindFixture f;
    FileTreeModel& model = f.browser.Tree()->Model();
    std::vector<std::string> order;
    QModelIndex at = model.index(0, 0);
    for (int i = 0; i < 7; ++i) {
        order.push_back(model.data(at).toString().toStdString());
        at = NextTreeItem(model, at);
    }
    // The tree has five rows, since files have none; seven steps therefore show the wrap. The
    // first of the two neighbouring "C" entries is the folder, the second the partition where the
    // walk begins again.
    EXPECT_EQ(order, (std::vector<std::string>{"C", "A", "B", "report folder", "C", "C", "A"}));
}
