// The save result: texts and pictures by the counts, the fixed layout, the main-window lock around a showing, and
// the folder list that each showing replaces.
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

#include "ProgressTestSupport.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "app/dialogs/CNewFileSaveDlg.h"
#include "platform/ui/MainWindow.h"
#include "support/TestSupport.h"

using namespace velta::ui;
using velta::test::ScriptedBoxes;

namespace {

// One dialog goes through all three cases, so each SetResult has to overwrite what the last one
// left. Without a failure list, 1 of 4 gets the same picture as 4 of 4 and differs only in the
// sentence. Nothing recovered gets a picture of its own.
TEST(NewFileSaveDlg, ResultTextsAndPictureFollowTheCounts) {
    struct Case {
        int recovered, toRecover, picture;
        const char* sentence;
        const char* count;
    };
    const Case cases[] = {
        {0, 4, 539, "Files failed to recover successfully.", "total recovered files:0"},
        {4, 4, 538, "All files are recovered successfully.", "total recovered files:4"},
        {1, 4, 538, "Some files are recovered successfully.", "total recovered files:1"},
    };
    CNewFileSaveDlg dlg;
    dlg.Open();
    for (const Case& c : cases) {
        dlg.SetResult(c.recovered, c.toRecover);
        EXPECT_EQ(dlg.GetItemText(CNewFileSaveDlg::kSentence), c.sentence);
        EXPECT_EQ(dlg.GetItemText(CNewFileSaveDlg::kCount), c.count);
        EXPECT_EQ(dlg.PictureId(), c.picture);
        const QLabel* picture = dlg.ItemAs<QLabel>(CNewFileSaveDlg::kPicture);
        ASSERT_NE(picture, nullptr);
        EXPECT_FALSE(picture->pixmap().isNull());
    }
    EXPECT_EQ(dlg.GetItemText(CNewFileSaveDlg::kTitle), "Saving is completed");
    EXPECT_TRUE(dlg.Item(CNewFileSaveDlg::kTitle)->font().bold());
    EXPECT_EQ(dlg.Item(CNewFileSaveDlg::kTitle)->font().pixelSize(), 20);
    EXPECT_FALSE(dlg.Item(CNewFileSaveDlg::kOk)->isVisible());
    // The button hangs on the right edge: in a dialog 500 wide it starts at x 475 and ends 3
    // pixels short of the edge.
    EXPECT_EQ(dlg.Item(CNewFileSaveDlg::kClose)->geometry(), QRect(dlg.width() - 25, 7, 22, 22));
}

// Failed files: the warning picture while some came back, how many and why in the system's words, and where the
// cut ones went; a showing without failures hides that text again.
TEST(NewFileSaveDlg, FailuresSayHowManyAndWhyUnderTheWarning) {
    // Three ways to fail: cut and kept under another name, never cut with no system error, and cut
    // with nothing kept. An error of 0 is worded as unreadable source data, and a cut file with an
    // empty keptAs is listed as removed.
    const RecoveryFailure full{"a.bin", ENOSPC, true, "a.bin.incomplete"};
    const RecoveryFailure zeros{"b.bin", 0, false, ""};
    const RecoveryFailure removed{"c.bin", EIO, true, ""};
    // The number of failed files is the length of the list, not the difference of the counts: the
    // second case has 2 of 4 recovered and still says 3. Equal reasons are named once, in the
    // order they first occur, and after three kept names the rest become ". . .".
    const struct {
        int recovered;
        std::vector<RecoveryFailure> failures;
        int picture;
        const char* sentence;
        std::string text;
    } cases[] = {
        {3, {full}, 540, "Some files are recovered successfully.",
         "Files that failed: 1 (No space left on device).\nKept in part as: a.bin.incomplete"},
        {2, {zeros, full, removed}, 540, "Some files are recovered successfully.",
         "Files that failed: 3 (Data could not be read from the source, No space left on device, Input/output "
         "error).\nKept in part as: a.bin.incomplete\nRemoved, as they could not be written whole: c.bin"},
        {0, {full, full, full, full}, 539, "Files failed to recover successfully.",
         "Files that failed: 4 (No space left on device).\nKept in part as: a.bin.incomplete, a.bin.incomplete, "
         "a.bin.incomplete, . . ."},
    };
    CNewFileSaveDlg dlg;
    dlg.Open();
    for (const auto& c : cases) {
        dlg.SetResult(c.recovered, 4, c.failures);
        dlg.LayoutControls();
        EXPECT_EQ(dlg.PictureId(), c.picture) << c.text;
        EXPECT_EQ(dlg.GetItemText(CNewFileSaveDlg::kSentence), c.sentence);
        EXPECT_EQ(dlg.GetItemText(CNewFileSaveDlg::kFailures), c.text);
        // isHidden reads the control's own flag. isVisible would be false here in any case, since
        // the dialog itself is never shown.
        EXPECT_FALSE(dlg.Item(CNewFileSaveDlg::kFailures)->isHidden());
        EXPECT_FALSE(dlg.Item(CNewFileSaveDlg::kLink)->geometry().intersects(dlg.Item(CNewFileSaveDlg::kFailures)->geometry()));
    }
    // Leaving out the third argument means no failures. That has to clear the text of the last
    // case and, after the new layout, give the link its full height of 100 back.
    dlg.SetResult(4, 4);
    dlg.LayoutControls();
    EXPECT_EQ(dlg.PictureId(), 538);
    EXPECT_TRUE(dlg.Item(CNewFileSaveDlg::kFailures)->isHidden());
    EXPECT_EQ(dlg.Item(CNewFileSaveDlg::kLink)->geometry().height(), 100);
}

TEST(NewFileSaveDlg, ControlsSitWhereTheLayoutPutsThem) {
    CNewFileSaveDlg dlg;
    dlg.Open();
    dlg.SetSavePath("/tmp/out");
    dlg.SetResult(1, 1);
    dlg.LayoutControls();
    const int w = dlg.width();
    // Columns on the right stretch with the dialog: at width 700 the count is 332 wide and ends at
    // 695, and the link is 520 wide and ends at 633.
    const std::pair<int, QRect> places[] = {
        {CNewFileSaveDlg::kPicture, QRect(30, 70, 58, 58)},   {CNewFileSaveDlg::kTitle, QRect(113, 69, 235, 28)},
        {CNewFileSaveDlg::kCount, QRect(363, 69, w - 368, 28)}, {CNewFileSaveDlg::kSentence, QRect(113, 113, 235, 65)},
        {CNewFileSaveDlg::kSavedIn, QRect(363, 113, w - 368, 65)}, {CNewFileSaveDlg::kLink, QRect(113, 179, w - 180, 100)},
    };
    for (const auto& [id, at] : places) EXPECT_EQ(dlg.Item(id)->geometry(), at) << id;
}

TEST(NewFileSaveDlg, LongPathsAreCutByCharactersAndTheLinkKeepsTheWholeFolder) {
    CNewFileSaveDlg dlg;
    dlg.Open();
    // A slash and 39 letters are exactly 40 characters, the longest path still shown whole.
    const std::string forty = "/" + std::string(39, 'd');
    dlg.SetSavePath(forty);
    EXPECT_EQ(dlg.Link().text().toStdString(), forty);
    // 43 characters in 44 bytes. A cut after 40 bytes would split the accented letter in two and
    // leave invalid UTF-8. A cut by characters keeps it and drops only xyz.
    const std::string longer = "/" + std::string(38, 'd') + "\xc3\xa9xyz";  // the 40th character takes two bytes
    dlg.SetSavePath(longer);
    EXPECT_EQ(dlg.Link().text().toStdString(), "/" + std::string(38, 'd') + "\xc3\xa9. . .");
    // The shortened text is for display. The target has to stay the full path, or a click would
    // open a folder that doesn't exist.
    EXPECT_EQ(dlg.Link().LinkTarget(), longer);
    EXPECT_EQ(dlg.Link().toolTip().toStdString(), longer);
    EXPECT_EQ(dlg.Link().UnderlineMode(), CHyperLink::kUnderlineAlways);
    EXPECT_TRUE(dlg.Link().font().underline());
}

TEST(NewFileSaveDlg, ShowingLocksTheMainWindowAndCloseGivesItBack) {
    QWidget main;
    SetMainWnd(&main);
    main.show();
    {
        CNewFileSaveDlg dlg;
        // Shows the same object twice. The second list must replace the first, so the link selects
        // 2 folders in the second round and not 5.
        for (int round = 0; round < 2; ++round) {
            dlg.Open();
            EXPECT_TRUE(MainWindowLock::IsLocked());
            dlg.m_outputFolders = round == 0 ? std::vector<std::string>{"/a", "/b", "/c"} : std::vector<std::string>{"/d", "/e"};
            dlg.SetSavePath("/");
            dlg.SetResult(2, 2);
            dlg.LayoutControls();
            dlg.ShowCentred(&main);
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(dlg.Link().FilesToSelect().size(), round == 0 ? 3u : 2u);
            // Closing hides and disables the dialog and releases the main window, but doesn't
            // destroy it. Open makes it usable again for the next round.
            dlg.SendCommand(CNewFileSaveDlg::kClose);
            EXPECT_FALSE(dlg.isVisible());
            EXPECT_FALSE(dlg.isEnabled());
            EXPECT_FALSE(MainWindowLock::IsLocked());
        }
        // The link still holds the last list after the dialog was closed.
        EXPECT_EQ(dlg.Link().FilesToSelect(), (std::vector<std::string>{"/d", "/e"}));
        // Escape closes it the same way.
        dlg.Open();
        dlg.ShowCentred(&main);
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_FALSE(MainWindowLock::IsLocked());
    }
    // main is a local and dies with this test, so the global pointer to it has to be cleared
    // first. The inner block has already destroyed the dialog by then.
    SetMainWnd(nullptr);
}

}  // namespace
