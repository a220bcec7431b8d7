// The skinned main frame: its caption buttons, closing, the caption menu, help and about.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <regex>

#include "app/CMainFrame.h"
#include "app/FrameGeometry.h"
#include "app/NewVersionCheck.h"
#include "app/ProductInfo.h"
#include "app/controls/CHyperLink.h"
#include "app/dialogs/CAboutProfessionalDlg.h"
#include "app/dialogs/CCheckingNewVersionDlg.h"
#include "platform/ProgramFolder.h"
#include "platform/DebugSink.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "platform/ui/WinTypes.h"
#include "res/SkinCatalog.h"
#include "tests/support/TestSupport.h"
#include "views/types/FileTypeMap.h"

using namespace velta::ui;
using namespace frame;

namespace {

// Stands in for the desktop: it starts no browser and keeps what it was asked for. It reports
// success each time, so the frame has no reason to show its message about something that could not
// be opened.
class RecordingShell : public IShell {
public:
    bool OpenUrl(const std::string& url) override {
        urls.push_back(url);
        return true;
    }
    bool ShowItemsInFolder(const std::vector<std::string>&) override { return true; }
    int ShowHelpTopic(int id) override {
        topics.push_back(id);
        return 1;
    }
    std::vector<std::string> urls;
    std::vector<int> topics;
};

// Points the skin lookup to the info folder of the build for as long as it lives, and resets it
// when destroyed.
struct SkinsOfTheBuild {
    SkinsOfTheBuild() { SetSkinFolderForTests(std::string(VELTA_PROGRAM_DIR) + "/info"); }
    ~SkinsOfTheBuild() { SetSkinFolderForTests(""); }
};

class MainFrameTest : public ::testing::Test {
protected:
    // Order matters here. The skins and the frame object exist already as members; the program
    // folder, its record and the shell must be in place before LoadFrame, which makes use of them.
    void SetUp() override {
        // A check recorded just now: creating the frame runs no new-version check.
        const std::string folder = velta::test::ScratchDir("program");
        setenv("VELTA_PROGRAM_FOLDER", folder.c_str(), 1);
        const auto now = EncodeUpdateRecord(GetLocalTime());
        // The record is binary, so the string is built from a range of bytes; a zero byte inside
        // would end a C string early.
        velta::test::WriteFileBytes(folder + "/" + kUpdateRecordName, std::string(now.begin(), now.end()));
        shell = std::make_shared<RecordingShell>();
        SetShell(shell);
        frame.LoadFrame();
        SetMainWnd(&frame);
        frame.show();
        // The tests send mouse events and read pixels, so each starts only when the window is
        // really on display.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }
    // Undoes the process-wide settings, also those that only some tests make, such as the web
    // page; other tests count on it being unset. The main window pointer is cleared while the
    // frame still exists.
    void TearDown() override {
        SetMessageBoxHook(nullptr);
        SetMainWnd(nullptr);
        SetShell(nullptr);
        unsetenv("VELTA_PROGRAM_FOLDER");
        unsetenv("VELTA_PRODUCT_WEB_PAGE");
    }
    // Replaces any earlier hook, so a test can change the answer halfway. The questions go on
    // collecting in one list, each as text/icon/buttons.
    void AnswerExit(int answer) {
        SetMessageBoxHook([this, answer](const MessageBoxRequest& r) {
            questions.push_back(r.text + "/" + std::to_string(r.icon) + "/" + std::to_string(r.buttons));
            return answer;
        });
    }
    // Worked out from the present width, because the buttons move with the right edge; a click
    // also hits after the frame was maximised.
    QPoint Centre(int id) { return CaptionButtonRect(id, frame.width()).center(); }

    std::shared_ptr<RecordingShell> shell;
    SkinsOfTheBuild skins;  // before the frame, which loads its skins when it is made
    CMainFrame frame;
    std::vector<std::string> questions;
};

// The sizes follow from the client area: 8 + 953 + 8 = 969 wide and 34 + 650 + 8 = 692 high, with
// the caption above and a border of 8 on the other sides.
TEST_F(MainFrameTest, ClientIsTheDesignedSizeAndTheTitleIsTheProduct) {
    EXPECT_EQ(frame.View().geometry(), QRect(8, 34, 953, 650));
    EXPECT_EQ(frame.minimumSize(), QSize(969, 692));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Velta Recovery"));
    EXPECT_FALSE(frame.mask().contains(QPoint(0, 0))) << "rounded corners";
    EXPECT_TRUE(frame.mask().contains(QPoint(10, 10)));
    frame.resize(500, 300);
    EXPECT_EQ(frame.size(), QSize(969, 692)) << "never smaller than the designed client";
}

TEST_F(MainFrameTest, PaintsTheSkinTitleButtonsAndClientBackground) {
    const QImage img = frame.grab().toImage();
    // Drops the alpha byte, so only the colour is compared.
    auto rgb = [&](int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; };
    EXPECT_EQ(rgb(200, 20), velta::res::kFrameCaption);
    EXPECT_EQ(rgb(2, 300), velta::res::kFrameBorder);
    // The title picture is 266 wide and centred: it starts at (969 - 266) / 2 = 351, and the pixel
    // is read 3 further in.
    EXPECT_EQ(rgb((969 - 266) / 2 + 3, 10), velta::res::kTitleLogo);
    EXPECT_EQ(rgb(969 - 73 + 2, 8), velta::res::kStateNormal) << "minimise sprite, first frame";
    // From here the points are given from the corner of the client area at (8, 34), ten pixels in
    // from its left edge.
    EXPECT_EQ(rgb(8 + 10, 34 + 10), 0xFEFEFEu);
    EXPECT_EQ(rgb(8 + 10, 34 + 73), 0x838387u);
    // The wizard opens on its mode page, whose white ground reaches the bottom of the client area.
    EXPECT_EQ(rgb(8 + 10, 34 + 640), 0xFEFEFEu);
}

TEST_F(MainFrameTest, HoverAndPressShowTheirPicturesUntilTheMouseLeaves) {
    QTest::mouseMove(&frame, Centre(kMinButton));
    EXPECT_EQ(frame.Button(kMinButton).m_hover, 1);
    EXPECT_EQ(frame.Button(kMinButton).StatePicture(), 1);
    EXPECT_EQ(frame.cursor().shape(), Qt::PointingHandCursor);
    QTest::mousePress(&frame, Qt::LeftButton, Qt::NoModifier, Centre(kMinButton));
    EXPECT_EQ(frame.Button(kMinButton).StatePicture(), 2);
    // Moves off with the mouse button still held down. That ends the press as well as the hover,
    // so coming back would not resume it.
    QTest::mouseMove(&frame, QPoint(400, 20));
    EXPECT_EQ(frame.Button(kMinButton).m_hover, 0);
    EXPECT_EQ(frame.Button(kMinButton).m_pressed, 0);
    EXPECT_EQ(frame.Button(kMinButton).StatePicture(), 0);
    // A release away from the button must not carry out the press that began on it.
    QTest::mouseRelease(&frame, Qt::LeftButton, Qt::NoModifier, QPoint(400, 20));
    EXPECT_FALSE(frame.isMinimized());
    // Straight from a button into the client area: the view's enter ends the hover.
    QTest::mouseMove(&frame, Centre(kCloseButton));
    EXPECT_EQ(frame.Button(kCloseButton).m_hover, 1);
    QEvent enter(QEvent::Enter);
    // Handed straight to the view, with no mouse move seen by the frame: the frame must drop the
    // hover on this event alone.
    QCoreApplication::sendEvent(&frame.View(), &enter);
    EXPECT_EQ(frame.Button(kCloseButton).m_hover, 0);
}

TEST_F(MainFrameTest, MaximiseRestoreAndMinimiseFromTheCaptionButtons) {
    QTest::mouseClick(&frame, Qt::LeftButton, Qt::NoModifier, Centre(kMaxButton));
    EXPECT_TRUE(frame.IsZoomed());
    // The caption button changes its own picture set from 1 to 3 when it maximises and back to 1
    // when it restores.
    EXPECT_EQ(frame.ButtonImage(kMaxButton), 3);
    const QRect work = frame.screen()->availableGeometry();
    EXPECT_EQ(frame.geometry().topLeft(), work.topLeft());
    // One pixel narrower than the work area, but not below the minimum: a work area of 1920 gives
    // 1919, one of 800 gives 969.
    EXPECT_EQ(frame.width(), std::max(work.width() - 1, 969));
    QTest::mouseClick(&frame, Qt::LeftButton, Qt::NoModifier, Centre(kMaxButton));
    EXPECT_FALSE(frame.IsZoomed());
    EXPECT_EQ(frame.ButtonImage(kMaxButton), 1);
    EXPECT_EQ(frame.size(), QSize(969, 692));
    QTest::mouseClick(&frame, Qt::LeftButton, Qt::NoModifier, Centre(kMinButton));
    EXPECT_TRUE(frame.isMinimized());
    frame.showNormal();
}

TEST_F(MainFrameTest, AnEdgeDragWithoutAWindowManagerResizesButNeverBelowTheMinimum) {
    // Offscreen offers no system resize, so the frame follows the mouse itself.
    const QRect start = frame.geometry();
    QTest::mousePress(&frame, Qt::LeftButton, Qt::NoModifier, QPoint(2, 300));
    // Forty pixels left and twenty down from the press. Only the left edge was taken hold of, so
    // the vertical part is ignored and the width grows from 969 to 1009.
    QTest::mouseMove(&frame, QPoint(-38, 320));
    EXPECT_EQ(frame.geometry(), start.adjusted(-40, 0, 0, 0)) << "the left edge follows, the height stays";
    QTest::mouseRelease(&frame, Qt::LeftButton, Qt::NoModifier, QPoint(2, 300));
    // Moves without a button down, to show that the drag ended with the release.
    QTest::mouseMove(&frame, QPoint(100, 300));
    EXPECT_EQ(frame.geometry(), start.adjusted(-40, 0, 0, 0)) << "no resizing after the release";

    QTest::mousePress(&frame, Qt::LeftButton, Qt::NoModifier, QPoint(frame.width() - 3, frame.height() - 2));
    // A hundred pixels inwards on both axes. The width would become 909 and the height 592; both
    // stop at the minimum, and the top left corner stays where the first drag put it.
    QTest::mouseMove(&frame, QPoint(frame.width() - 103, frame.height() - 102));
    EXPECT_EQ(frame.geometry(), QRect(start.topLeft() - QPoint(40, 0), QSize(969, 692))) << "bottom right stops at the minimum";
    QTest::mouseRelease(&frame, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));

    // Drags the opposite corner inwards at minimum size. The position must hold as well as the
    // size, or the window would be pushed along by the mouse.
    QTest::mousePress(&frame, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QTest::mouseMove(&frame, QPoint(51, 51));
    EXPECT_EQ(frame.geometry(), QRect(start.topLeft() - QPoint(40, 0), QSize(969, 692))) << "top left stops at the minimum";
    QTest::mouseRelease(&frame, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
}

TEST_F(MainFrameTest, CaptionDoubleClickTogglesButADoubleClickOnAButtonDoesNot) {
    QTest::mouseDClick(&frame, Qt::LeftButton, Qt::NoModifier, QPoint(400, 20));
    EXPECT_TRUE(frame.IsZoomed());
    EXPECT_EQ(frame.ButtonImage(kMaxButton), 3);
    QTest::mouseDClick(&frame, Qt::LeftButton, Qt::NoModifier, QPoint(400, 20));
    EXPECT_FALSE(frame.IsZoomed());
    EXPECT_EQ(frame.ButtonImage(kMaxButton), 1);
    // A bare double-click event, because QTest's own double click also sends a release, after
    // which the pressed state checked below would be gone.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(Centre(kMenuButton)), frame.mapToGlobal(QPointF(Centre(kMenuButton))),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &dbl);
    EXPECT_FALSE(frame.IsZoomed());
    // The second click of a fast pair counts as a press on the button, not as a double click on
    // the caption.
    EXPECT_EQ(frame.Button(kMenuButton).m_pressed, 1);
}

TEST_F(MainFrameTest, ClosingAsksExitNowAndNoKeepsTheWindow) {
    AnswerExit(IDCANCEL);
    QTest::mouseClick(&frame, Qt::LeftButton, Qt::NoModifier, Centre(kCloseButton));
    EXPECT_TRUE(frame.isVisible());
    frame.close();  // Alt+F4 and the window manager ask too
    EXPECT_TRUE(frame.isVisible());
    // One entry from the close button and one from close(), so both ways ask exactly once. The
    // parts are the text, the icon and the buttons as AnswerExit joins them.
    EXPECT_EQ(questions, (std::vector<std::string>{"Exit now?/0/10", "Exit now?/0/10"}));
    AnswerExit(IDOK);
    QTest::mouseClick(&frame, Qt::LeftButton, Qt::NoModifier, Centre(kCloseButton));
    EXPECT_FALSE(frame.isVisible());
}

TEST_F(MainFrameTest, CaptionMenuOpensOnPressWithFlatItemsAndRunsItsCommands) {
    // Only a press: the release comes much later, after the menu has been checked, which shows
    // that opening does not wait for it.
    QTest::mousePress(&frame, Qt::LeftButton, Qt::NoModifier, Centre(kMenuButton));
    CXPMenu& menu = frame.CaptionMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }));
    const QRect g = frame.frameGeometry();
    const QRect screen = frame.screen()->geometry();
    // Where the screen lets it: a menu is kept on the screen.
    EXPECT_EQ(menu.pos(), QPoint(std::min(g.right() + 1 - 91, screen.right() + 1 - menu.width()), g.top() + 30));
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Help"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Upgrade"));
    EXPECT_EQ(actions[2]->text(), QStringLiteral("About"));
    EXPECT_EQ(CXPMenu::CommandOf(actions[1]), CMainFrame::kCmdUpgrade);
    // The items start at the very corner and follow each other without a gap, each 160 by 25, so
    // there is no menu border around them.
    EXPECT_EQ(menu.actionGeometry(actions[0]), QRect(0, 0, 160, 25));
    EXPECT_EQ(menu.actionGeometry(actions[1]), QRect(0, 25, 160, 25));
    EXPECT_EQ(menu.actionGeometry(actions[2]), QRect(0, 50, 160, 25));
    // Marks Help as selected without a mouse. The picture then shows a selected item at y 0 to 24
    // and a plain one below it, at y 30.
    menu.setActiveAction(actions[0]);
    const QImage img = menu.grab().toImage();
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFFu, 0u) << "black frame of the selected item";
    EXPECT_EQ(img.pixel(150, 3) & 0xFFFFFFu, 0xBDBDBDu);
    EXPECT_EQ(img.pixel(150, 30) & 0xFFFFFFu, 0xF1F1F1u);
    QTest::mouseRelease(&frame, Qt::LeftButton, Qt::NoModifier, Centre(kMenuButton));
    actions[0]->trigger();
    // The command may run after trigger() has returned, so the test waits for the shell to be
    // called.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell->topics.empty(); }));
    EXPECT_EQ(shell->topics, std::vector<int>{15}) << "no web page set: the local help of the page shown";
    EXPECT_TRUE(shell->urls.empty());
    // Closes the popup so that it is not still open when the frame is taken down.
    menu.hide();
}

TEST_F(MainFrameTest, TheIconOpensTheSystemMenuWhoseMaximiseLeavesTheButtonPicture) {
    QStringList texts;
    std::vector<bool> enabled;
    // Queued before the press, because the press returns only when the system menu has closed
    // again; this runs while the menu is open.
    QTimer::singleShot(0, qApp, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions()) {
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
            enabled.push_back(a->isEnabled());
        }
        // Index 2 is Maximize, counted from Restore at 0. Return then runs it and closes the menu,
        // which lets the press below return.
        menu->setActiveAction(menu->actions()[2]);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mousePress(&frame, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(texts, (QStringList{"Restore", "Minimize", "Maximize", "-", "Close"}));
    // Restore is greyed because the frame is not maximised yet. The separator counts as enabled,
    // hence five values.
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, true, true, true}));
    EXPECT_TRUE(frame.IsZoomed());
    // Maximising from the menu leaves the picture at 1, unlike the caption button, which sets it
    // to 3.
    EXPECT_EQ(frame.ButtonImage(kMaxButton), 1);
    frame.SysCommand(CMainFrame::SC_RESTORE);
}

TEST_F(MainFrameTest, HelpTopicsAndF1GoThroughTheShell) {
    // The first message parameter is the topic number and reaches the shell unchanged.
    EXPECT_EQ(SendMsg(&frame, WM_SHOW_HELP_TOPIC, 23, 0), 0);
    EXPECT_EQ(shell->topics, std::vector<int>{23});
    frame.activateWindow();
    frame.View().setFocus();
    // No product web page set: our own help page of the page shown, the mode page.
    QTest::keyClick(&frame.View(), Qt::Key_F1);
    EXPECT_EQ(shell->topics, (std::vector<int>{23, 15}));
    EXPECT_TRUE(shell->urls.empty());
    // Set while the frame is already open: the page is looked up each time help is asked for, so
    // it takes effect at once.
    setenv("VELTA_PRODUCT_WEB_PAGE", "https://help.example/velta/", 1);
    QTest::keyClick(&frame.View(), Qt::Key_F1);
    EXPECT_TRUE(frame.OnCmdMsg(CMainFrame::kCmdHelp));
    // One address from F1 and one from the help command, which take the same way. The number of
    // topics stays at 2, so the local page is not opened in addition.
    EXPECT_EQ(shell->urls, (std::vector<std::string>{"https://help.example/velta/", "https://help.example/velta/"}));
    EXPECT_EQ(shell->topics.size(), 2u);
}

// A shell that starts nothing: what could not be opened is named, so the user can open it by hand.
TEST_F(MainFrameTest, HelpAndTheFolderLinkThatNothingOpensNameWhatToOpen) {
    // Every method reports failure, 0 being the failure value for a help topic where the recording
    // shell returns 1.
    class DeadShell : public IShell {
    public:
        bool OpenUrl(const std::string&) override { return false; }
        bool ShowItemsInFolder(const std::vector<std::string>&) override { return false; }
        int ShowHelpTopic(int) override { return 0; }
    };
    SetShell(std::make_shared<DeadShell>());
    std::vector<MessageBoxRequest> boxes;
    // Collects whole requests, so the text and the icon can be checked afterwards; answering at
    // once keeps each box from waiting for a user.
    SetMessageBoxHook([&](const MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    // The same page 15 that help opens for the mode page. The message must give its full path, so
    // the expected text is built from the path found here.
    const std::string page = velta::FindResource("help/15.html");
    ASSERT_FALSE(page.empty()) << "the help pages lie beside the test";
    EXPECT_TRUE(frame.OnCmdMsg(CMainFrame::kCmdHelp));
    // From here on help goes to the web page. The three actions come in the order of the expected
    // texts: local page, web address, folder.
    setenv("VELTA_PRODUCT_WEB_PAGE", "https://help.example/velta/", 1);
    frame.activateWindow();
    frame.View().setFocus();
    QTest::keyClick(&frame.View(), Qt::Key_F1);
    const std::string folder = velta::test::ScratchDir("recovered");
    CHyperLink link(1);
    link.SetLinkTarget(folder);
    // Called directly, so the link needs neither a parent nor a place on the screen.
    link.OnClicked();
    std::vector<std::string> texts;
    for (const MessageBoxRequest& r : boxes) texts.push_back(r.text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "No browser could be started. Open this help page by hand:\n" + page,
                         "No browser could be started. Open this address by hand:\nhttps://help.example/velta/",
                         "No file manager could be started. Open this folder by hand:\n" + folder,
                     }));
    for (const MessageBoxRequest& r : boxes) EXPECT_EQ(r.icon, 2) << r.text;
}

TEST_F(MainFrameTest, AboutBoxHasNoOkAndClosesByItsCloseButtonEnterAndEscape) {
    // One way to close the box with the name that failures print. Each way gets a box of its own,
    // as every round opens a new one.
    struct Case {
        const char* how;
        std::function<void(CAboutProfessionalDlg&)> act;
    };
    const Case cases[] = {
        {"close button", [](CAboutProfessionalDlg& d) { QTest::mouseClick(d.Item(CAboutProfessionalDlg::kClose), Qt::LeftButton); }},
        {"enter", [](CAboutProfessionalDlg& d) { QTest::keyClick(&d, Qt::Key_Return); }},
        {"escape", [](CAboutProfessionalDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        bool checked = false;
        // The about command returns only after its box has closed, so the checks are queued
        // beforehand and run while the box is up. The action at their end is what closes it.
        QTimer::singleShot(0, qApp, [&] {
            auto* about = qobject_cast<CAboutProfessionalDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(about, nullptr) << c.how;
            EXPECT_FALSE(about->Item(IDOK)->isVisible());
            EXPECT_TRUE(about->Item(CAboutProfessionalDlg::kClose)->isVisible());
            EXPECT_EQ(about->Item(CAboutProfessionalDlg::kClose)->geometry().topLeft(), QPoint(about->width() - 25, 3));
            EXPECT_EQ(about->GetItemText(CAboutProfessionalDlg::kProductLine), "Velta Recovery 3.1.0.0");
            EXPECT_EQ(about->GetItemText(CAboutProfessionalDlg::kLink), kDefaultProductWebPage);
            EXPECT_EQ(about->Item(CAboutProfessionalDlg::kLink)->geometry().topLeft(), QPoint(53, 135));
            EXPECT_FALSE(about->Item(CAboutProfessionalDlg::kTitleLabel)->isVisible());
            checked = true;
            c.act(*about);
        });
        EXPECT_TRUE(frame.OnCmdMsg(CMainFrame::kCmdAbout));
        // Without this, a box that closed before the queued checks ran would pass unnoticed.
        EXPECT_TRUE(checked) << c.how;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.how;
    }
}

TEST_F(MainFrameTest, AboutBoxLinkOpensTheWebPage) {
    QTimer::singleShot(0, qApp, [&] {
        auto* about = qobject_cast<CAboutProfessionalDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        QTest::mouseClick(about->Item(CAboutProfessionalDlg::kLink), Qt::LeftButton);
        // Opening the page leaves the box open, so it is ended by hand; otherwise the command
        // below would not return.
        about->EndDialog(IDOK);
    });
    frame.OnCmdMsg(CMainFrame::kCmdAbout);
    // No web page is set in this test, so the link leads to the default one.
    EXPECT_EQ(shell->urls, (std::vector<std::string>{kDefaultProductWebPage}));
}

TEST_F(MainFrameTest, UpgradeRunsTheManualCheckAndRecordsIt) {
    QTcpServer closed;  // a port nothing answers on once closed
    // Port 0 lets the system choose a free port. The address is built while the server still
    // listens, since the port number is lost once it is closed.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const std::string base = "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/";
    closed.close();
    setenv("VELTA_PRODUCT_WEB_PAGE", base.c_str(), 1);
    const std::string record = std::string(std::getenv("VELTA_PROGRAM_FOLDER")) + "/" + kUpdateRecordName;
    // Replaces the fresh record from SetUp with known bytes, so that any record written by the
    // check can be told from it.
    velta::test::WriteFileBytes(record, std::string(16, '\0'));
    std::string shown;
    QTimer poll;
    // The upgrade command blocks while its dialog is open, so the dialog is watched from a timer.
    // The text is read anew at each tick, so what remains is the last one before the dialog
    // closed.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<CCheckingNewVersionDlg*>(QApplication::activeModalWidget());
        if (d == nullptr) return;
        shown = d->GetItemText(CCheckingNewVersionDlg::kMessage);
        d->SendCommand(CCheckingNewVersionDlg::kClose);
    });
    // Started before the command, as nothing after it runs until the dialog is gone.
    poll.start(10);
    EXPECT_TRUE(frame.OnCmdMsg(CMainFrame::kCmdUpgrade));
    poll.stop();
    EXPECT_EQ(shown, LoadStr(217));
    EXPECT_NE(velta::test::ReadFileBytes(record), std::string(16, '\0')) << "the time of the check is stored";
}

TEST_F(MainFrameTest, CreationLoadsTheRegisteredFileTypesOnceAndLogsTheTime) {
    // The fixture's own frame has been through LoadFrame already. Emptying the map lets the first
    // frame below load the types again, so that the load can be watched.
    GetFileTypeMap().clear();
    std::vector<std::string> lines;
    velta::SetDebugSink([&](const char* text) {
        // Keeps only messages that begin with this text, as other parts of the program may write
        // to the same sink.
        if (std::string(text).rfind("Enum register file used time :", 0) == 0) lines.push_back(text);
    });
    CMainFrame first;
    first.LoadFrame();
    // A copy, not a reference: it is compared with the map after the second frame has been made.
    const FileTypeMap loaded = GetFileTypeMap();
    CMainFrame second;
    second.LoadFrame();
    // The sink writes into a local vector, so it is removed before the checks begin.
    velta::SetDebugSink({});
    ASSERT_EQ(lines.size(), 1u) << "once a process";
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("Enum register file used time :[0-9]+\\.[0-9]{6} Second"))) << lines[0];
    EXPECT_EQ(GetFileTypeMap(), loaded) << "the second frame leaves the map as it is";
    // The entry for all files has to sort before every other type, as it is expected at the start
    // of the map.
    EXPECT_EQ(loaded.begin()->first, kAllFilesKey);
    bool jpg = false;
    // Extensions are joined by semicolons. Adding one at both ends lets the search match a whole
    // extension in any place: ".jpeg;.jpg" becomes ";.jpeg;.jpg;", which contains ";.jpg;", while
    // a longer extension such as ".jpgx" does not match.
    for (const auto& [name, extensions] : loaded) jpg = jpg || (";" + extensions + ";").find(";.jpg;") != std::string::npos;
    EXPECT_TRUE(jpg) << "the JPEG type is registered";
}

}  // namespace
