// The preview windows on the offscreen platform: the tab a file opens on, the position carried between Text and
// Hex, the throttled refresh, the picture view's modes, bars and wheel, pictures from ImageMagick and a cut one,
// and the RTF window.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/ui/Resources.h"
#include "support/TestSupport.h"
#include "views/preview/CFilePreViewDlg.h"
#include "views/preview/CRtfPreviewerDlg.h"

using namespace velta::test;
using namespace velta::views;

namespace {

// Drives the file preview, picture and RTF windows through their real widgets and checks what they
// show. The fixture supplies a scratch folder and helpers that write or convert a file, and Open
// creates a modeless dialog on it and waits until it is on screen. Tests then send scroll
// requests, tab changes, commands or wheel events and read back positions, offsets, text and
// pixels. g_now is the time FakeTicks reports; it is shared by the process, so a test that uses it
// sets its own start.
uint32_t g_now = 1000;
uint32_t FakeTicks() { return g_now; }

class PreviewWindows : public ::testing::Test {
protected:
    void SetUp() override {
        velta::ui::SetSkinFolderForTests(std::string(VELTA_PROGRAM_DIR) + "/info");
        dir = ScratchDir("preview-windows");
    }
    void TearDown() override {
        // Undone here and not in the test body, because a failed ASSERT leaves the body early and
        // the fake clock would reach the next test.
        velta::SetTickSource(nullptr);
        velta::ui::SetSkinFolderForTests("");
    }
    // ImageMagick picks the output format from the extension of name. The args are not quoted, so
    // the shell splits them into words. A failed conversion is recorded, but the path is still
    // returned and the test goes on.
    std::string Convert(const std::string& name, const std::string& args) {
        const std::string path = dir + "/" + name;
        EXPECT_EQ(RunShell("convert " + args + " '" + path + "' 2>/dev/null"), 0) << name;
        return path;
    }
    std::string NumberedLines(int count) {
        std::string text;
        // Each line is 38 bytes with its line feed as long as the number has four digits, so line
        // n starts at byte 38 * n. The offset checks below depend on that length.
        for (int i = 0; i < count; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "Line %04d with a little text after it\n", i);
            text += line;
        }
        const std::string path = dir + "/lines.txt";
        WriteFileBytes(path, text);
        return path;
    }
    // The dialog opened modelessly on a file, as the page opens it modally.
    std::unique_ptr<CFilePreViewDlg> Open(const std::string& path) {
        auto dlg = std::make_unique<CFilePreViewDlg>();
        dlg->SetFilePath(path);
        dlg->SetTitle("shown.name");
        dlg->Create();
        // Visibility and layout are settled once the window is exposed, so tests can check them
        // right after Open.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        return dlg;
    }
    std::string dir;
};

TEST_F(PreviewWindows, APictureOpensOnImageAndTextOnText) {
    ASSERT_TRUE(ToolsInstalled({"convert"}));
    auto picture = Open(Convert("p.jpg", "-size 300x200 gradient:red-blue"));
    EXPECT_EQ(picture->SelectedTab(), CFilePreViewDlg::kTabImage);
    EXPECT_TRUE(picture->ImageWindow().HasPicture());
    // The button of the mode in use is the disabled one, so this also shows that a picture opens
    // in best fit.
    EXPECT_FALSE(picture->BestFitButton().isEnabled());
    EXPECT_TRUE(picture->ActualSizeButton().isEnabled());
    EXPECT_TRUE(picture->ImageWindow().isVisible());
    EXPECT_FALSE(picture->TextView().isVisible());
    EXPECT_EQ(picture->windowTitle().toStdString(), "shown.name - File Preview");
    picture->DestroyWindow();

    auto text = Open(NumberedLines(20));
    EXPECT_EQ(text->SelectedTab(), CFilePreViewDlg::kTabText);
    EXPECT_FALSE(text->ImageWindow().HasPicture());
    EXPECT_TRUE(text->TextView().isVisible());
    EXPECT_EQ(text->TextLineCount(), 20u);
    // 20 lines of 38 bytes are 760 bytes, or 47.5 hex lines, rounded up to 48.
    EXPECT_EQ(text->HexLineCount(), (20u * 38 + 15) / 16);
    EXPECT_TRUE(text->TextView().toPlainText().startsWith("Line 0000 with a little text after it"));
    // A file that fits on one page: the bar is disabled and scroll requests do nothing.
    EXPECT_FALSE(text->ScrollWindow().Bar().isEnabled());
    text->OnVScroll(SB_LINEDOWN);
    EXPECT_EQ(text->Position().position, 0);
}

TEST_F(PreviewWindows, TheSameBytesStayInViewAcrossTextAndHex) {
    auto dlg = Open(NumberedLines(2000));
    ASSERT_EQ(dlg->TextLineCount(), 2000u);
    dlg->OnVScroll(SB_THUMBTRACK, 500);
    ASSERT_EQ(dlg->Position().position, 500);
    dlg->SelectTab(CFilePreViewDlg::kTabHex);
    const uint32_t hexLine = dlg->HexView().OffsetToLine(dlg->TextView().LineToOffset(500));
    EXPECT_EQ(hexLine, 500u * 38 / 16);
    EXPECT_EQ(dlg->Position().position, static_cast<int>(hexLine));
    EXPECT_EQ(dlg->SyncedView(), CFilePreViewDlg::kTabHex);
    const QString offset = QStringLiteral("%1\t\t").arg(hexLine * 16, 8, 16, QChar('0')).toUpper();
    // The position changes at once, but the text may follow later because refreshes are throttled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->HexView().toPlainText().contains(offset); }));
    // Back on Text: the line that holds the first byte of that hex line.
    dlg->SelectTab(CFilePreViewDlg::kTabText);
    EXPECT_EQ(dlg->Position().position, 499);
    EXPECT_EQ(dlg->TextView().LineToOffset(499) <= hexLine * 16 && hexLine * 16 < dlg->TextView().LineToOffset(500), true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->TextView().toPlainText().startsWith("Line 0499"); }));
}

TEST_F(PreviewWindows, DraggingRefreshesAtMostEveryHundredMillisecondsButTheEndsAtOnce) {
    // Installed before the dialog opens, so that its ticks and the steps of g_now come from the
    // same clock.
    velta::SetTickSource(FakeTicks);
    g_now = 50000;
    auto dlg = Open(NumberedLines(3000));
    // Opening the dialog may refresh too, so the checks count from here.
    const int before = dlg->Refreshes();
    for (int i = 1; i <= 30; ++i) {
        g_now += 10;
        dlg->OnVScroll(SB_THUMBTRACK, 10 * i);
    }
    // 300 ms of dragging: three refreshes, one each 100 ms.
    EXPECT_EQ(dlg->Refreshes() - before, 3);
    const int dragged = dlg->Refreshes();
    // Just 5 ms pass, well inside the interval, so the refresh below happens because of the
    // request and not the time.
    g_now += 5;
    dlg->OnVScroll(SB_BOTTOM);
    EXPECT_EQ(dlg->Refreshes(), dragged + 1) << "the last page shows at once";
    // The line feed shows as a space, then the tab every line ends with.
    EXPECT_TRUE(dlg->TextView().toPlainText().endsWith("Line 2999 with a little text after it \t"));
    g_now += 5;
    dlg->OnVScroll(SB_TOP);
    EXPECT_EQ(dlg->Refreshes(), dragged + 2);
    g_now += 5;
    dlg->OnVScroll(SB_THUMBTRACK, 1234);
    EXPECT_EQ(dlg->Refreshes(), dragged + 2) << "inside the interval";
    // Where the dragging stopped is shown once the interval is over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->TextView().toPlainText().startsWith("Line 1234"); }));
}

TEST_F(PreviewWindows, TheWindowKeepsItsSmallestSize) {
    auto dlg = Open(NumberedLines(5));
    // Qt keeps a resize within the minimum size, so asking for 150 by 150 leaves at least 361 by
    // 238.
    dlg->resize(150, 150);
    QApplication::processEvents();
    EXPECT_GE(dlg->width(), 200);
    EXPECT_GE(dlg->height(), 200);
    EXPECT_EQ(dlg->minimumSize(), QSize(353 + 8, 200 + 38));
}

TEST_F(PreviewWindows, ActualSizeScrollsByPagesAndWheelNotches) {
    ASSERT_TRUE(ToolsInstalled({"convert"}));
    auto dlg = Open(Convert("big.png", "-size 1000x800 gradient:white-black"));
    CImageWindow& image = dlg->ImageWindow();
    // The window's size is the scroll page, which makes a page down 300 pixels and a page right
    // 400.
    image.resize(400, 300);
    QApplication::processEvents();
    EXPECT_TRUE(image.HorzBar().isHidden() && image.VertBar().isHidden()) << "best fit has no bars";
    dlg->SendCommand(velta::res::file_preview::kActualSize);
    EXPECT_TRUE(dlg->BestFitButton().isEnabled());
    EXPECT_FALSE(dlg->ActualSizeButton().isEnabled());
    EXPECT_FALSE(image.HorzBar().isHidden());
    EXPECT_FALSE(image.VertBar().isHidden());
    image.OnVScroll(SB_PAGEDOWN);
    EXPECT_EQ(image.VerticalOffset(), 300);
    image.OnHScroll(SB_PAGEDOWN);
    EXPECT_EQ(image.HorizontalOffset(), 400);
    image.OnVScroll(SB_TOP);
    // An angle delta of -120 is one wheel notch down and moves the picture 120 pixels.
    QWheelEvent notch(QPointF(10, 10), image.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&image, &notch);
    EXPECT_EQ(image.VerticalOffset(), 120);
    // Ten more notches would reach 120 + 1200 = 1320, but the offset stops where the last 300 rows
    // fill the window.
    for (int i = 0; i < 10; ++i) QApplication::sendEvent(&image, &notch);
    EXPECT_EQ(image.VerticalOffset(), 800 - 300) << "never past the last page";
    dlg->SendCommand(velta::res::file_preview::kBestFit);
    EXPECT_TRUE(image.HorzBar().isHidden() && image.VertBar().isHidden());
}

TEST_F(PreviewWindows, PicturesDecodeACutOneWarnsAndTheFileIsNotKept) {
    ASSERT_TRUE(ToolsInstalled({"convert"}));
    const std::string args = "-size 64x48 gradient:green-yellow";
    for (const char* name : {"p.png", "p.jpg", "p.gif", "p.bmp", "p.tiff", "p.ico"}) {
        // A new window for each format, so a picture left from the one before cannot make the
        // check pass.
        CImageWindow window;
        EXPECT_TRUE(window.LoadImageFile(Convert(name, args))) << name;
        EXPECT_EQ(window.Picture().size(), QSize(64, 48)) << name;
    }
    const std::string jpeg = Convert("whole.jpg", "-size 400x300 plasma:fractal -seed 7");
    // The first 500 bytes keep the start of the JPEG but not its whole picture data, so loading
    // has to report failure.
    ASSERT_EQ(RunShell("head -c 500 '" + jpeg + "' > '" + dir + "/cut.jpg'"), 0);
    CImageWindow cut;
    cut.resize(300, 200);
    EXPECT_FALSE(cut.LoadImageFile(dir + "/cut.jpg"));
    const QImage warning = cut.grab().toImage();
    EXPECT_EQ(warning.pixelColor(150, 30), QColor(Qt::white));
    EXPECT_EQ(warning.pixelColor(0, 100), QColor(0x80, 0x80, 0x80)) << "the grey frame";

    // The picture is its own copy: the file goes and the picture still paints.
    CImageWindow window;
    window.resize(100, 100);
    ASSERT_TRUE(window.LoadImageFile(Convert("red.png", "-size 20x20 xc:red")));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(dir + "/red.png")));
    // The 20 pixel picture is centred in 100, covering 40 to 59, so (50, 50) lies inside it.
    EXPECT_EQ(window.grab().toImage().pixelColor(50, 50), QColor(Qt::red));
}

TEST_F(PreviewWindows, TheRtfWindowShowsTheLetterReadOnly) {
    // Colour 1 is the red entry, since the empty one before it is the default colour. The e9
    // escape is the accented e, and the par starts a new line.
    WriteFileBytes(dir + "/l.rtf", "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}{\\b Bold} and {\\cf1 red}\\par caf\\'e9}");
    CRtfPreviewerDlg dlg;
    dlg.SetFilePath(dir + "/l.rtf");
    dlg.SetTitle("letter.rtf");
    dlg.Create();
    EXPECT_EQ(dlg.windowTitle().toStdString(), "letter.rtf");
    EXPECT_EQ(dlg.RichEdit().toPlainText().toStdString(), "Bold and red\ncaf\u00e9");
    EXPECT_TRUE(dlg.RichEdit().isReadOnly());
    EXPECT_EQ(dlg.RichEdit().textCursor().position(), 0);
    EXPECT_EQ(dlg.RichEdit().geometry(), dlg.rect());
    QTextCursor c(dlg.RichEdit().document());
    // A QTextCursor reports the format of the character before its position: 1 looks at the B of
    // Bold and 11 at the e of red.
    c.setPosition(1);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    c.setPosition(11);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(255, 0, 0));
    // The text control has to follow the dialog's size, not just fill it on creation.
    dlg.resize(500, 400);
    QApplication::processEvents();
    EXPECT_EQ(dlg.RichEdit().geometry(), dlg.rect());
    dlg.DestroyWindow();
}

}  // namespace
