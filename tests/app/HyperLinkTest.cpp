// The link control: the folder list a click shows, a web link visited once opened, the open-error texts, and the
// hover colours and underline.
#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "ProgressTestSupport.h"
#include "app/controls/CHyperLink.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "support/TestSupport.h"

using namespace velta::ui;
using velta::test::ScriptedBoxes;
using velta::test::ShellScope;

namespace {

// Clicks link controls and checks what reaches the recording shell and which message boxes appear.
// ShellScope stands in for the desktop and ScriptedBoxes answers each box, so no browser, file
// manager or waiting dialog is involved. A folder link checks its path before it calls the shell,
// while a web link counts as visited only if the shell reports success. Hovering is tested with
// enter and leave events sent by hand.
TEST(HyperLink, AFolderLinkShowsItsFilesInOrderOrSaysThePathIsInvalid) {
    ShellScope shell;
    ScriptedBoxes boxes(IDOK);
    const std::string dir = velta::test::ScratchDir("link");
    CHyperLink link(1);
    link.SetLinkTarget(dir);
    // b is named before a, so a control that sorted the list would fail.
    link.SetFilesToSelect({dir + "/b", dir + "/a"});
    link.resize(100, 20);
    link.show();
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(shell.shell->shown.size(), 1u);
    EXPECT_EQ(shell.shell->shown[0], (std::vector<std::string>{dir + "/b", dir + "/a"}));
    EXPECT_TRUE(boxes.Asked().empty());

    link.SetLinkTarget(dir + "/gone");
    link.OnClicked();
    // The count stays at 1: a missing folder is caught before the shell is asked, and the user
    // gets one box instead.
    EXPECT_EQ(shell.shell->shown.size(), 1u);
    ASSERT_EQ(boxes.Asked().size(), 1u);
    EXPECT_EQ(boxes.Asked()[0].text, "Path Invalid!");
    EXPECT_EQ(boxes.Asked()[0].icon, MB_INFORMATION_ICON);
    EXPECT_EQ(boxes.Asked()[0].buttons, MB_BUTTON_OK);
}

TEST(HyperLink, AWebLinkIsVisitedOnceOpenedAndExplainsAFailure) {
    ShellScope shell;
    ScriptedBoxes boxes(IDOK);
    CHyperLink link;
    link.setText("site");
    link.SetLinkTarget("https://example.org/");
    EXPECT_EQ(link.CurrentColor(), QColor(0, 162, 232));
    link.OnClicked();
    EXPECT_EQ(shell.shell->urls, std::vector<std::string>{"https://example.org/"});
    EXPECT_TRUE(link.IsVisited());
    EXPECT_EQ(link.CurrentColor(), QColor(85, 26, 139));
    EXPECT_TRUE(boxes.Asked().empty());

    CHyperLink failing;
    // From here the shell refuses, so the second link must stay unvisited and explain why.
    shell.shell->openSucceeds = false;
    failing.SetLinkTarget("https://example.org/x");
    failing.OnClicked();
    EXPECT_FALSE(failing.IsVisited());
    ASSERT_EQ(boxes.Asked().size(), 1u);
    EXPECT_EQ(boxes.Asked()[0].text, "Unable to open hyperlink:\n\nNo application associated\nwith the given file name extension.");
}

TEST(HyperLink, OpenErrorTexts) {
    EXPECT_EQ(CHyperLink::OpenErrorText(26), "A sharing violation occurred.");
    EXPECT_EQ(CHyperLink::OpenErrorText(8), "TNot enough memory to complete the operation.");
    EXPECT_EQ(CHyperLink::OpenErrorText(0), "The operating system is out\nof memory or resources.");
    // A code without its own text is shown by its number.
    EXPECT_EQ(CHyperLink::OpenErrorText(99), "Unknown Error (99) occurred.");
    ScriptedBoxes boxes(IDOK);
    CHyperLink::ShowOpenError(26);
    ASSERT_EQ(boxes.Asked().size(), 1u);
    EXPECT_EQ(boxes.Asked()[0].text, "Unable to open hyperlink:\n\nA sharing violation occurred.");
    EXPECT_EQ(boxes.Asked()[0].icon, MB_INFORMATION_ICON);
}

TEST(HyperLink, HoverColoursAndUnderlineFollowTheMouse) {
    CHyperLink link;
    link.setText("link");
    link.resize(60, 20);
    link.show();
    EXPECT_FALSE(link.font().underline());
    // Sent directly to the control, so the result does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&link, &enter);
    EXPECT_TRUE(link.IsOver());
    EXPECT_EQ(link.CurrentColor(), QColor(255, 0, 0));
    EXPECT_TRUE(link.font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&link, &leave);
    EXPECT_FALSE(link.IsOver());
    EXPECT_FALSE(link.font().underline());
    link.SetUnderlineMode(CHyperLink::kUnderlineNever);
    QApplication::sendEvent(&link, &enter);
    EXPECT_FALSE(link.font().underline());
    // The mode governs the underline alone; the hover colour still reaches the palette.
    EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

}  // namespace
