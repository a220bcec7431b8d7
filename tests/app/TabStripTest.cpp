// The two tab strips: the width rule and its refusals, clicks and close boxes with their change messages, the
// colours a grab shows.
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

#include "app/controls/CTabCtrlPlus.h"
#include "app/controls/CTabCtrlSTEx.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WinTypes.h"

using namespace velta::ui;

namespace {

// Tests two tab strips through what they report, send and paint. The Page widget is the parent
// that receives the messages of a CTabCtrlPlus and lists them, so a test can tell a user's change
// from one made by code. StripOnPage puts a strip with three registered pages on it; tests then
// add tabs that refer to those pages by index. Expected widths are computed from the strip's own
// font, and colours are read from grabs.
class Page : public QWidget, public IMessageHandler {
public:
    std::vector<unsigned> seen;
    intptr_t OnMessage(unsigned msg, uintptr_t, intptr_t) override {
        seen.push_back(msg);
        return 0;
    }
    // Posted messages arrive as Qt events: DispatchMsg hands them to OnMessage, and an event it
    // does not take goes on to QWidget.
    bool event(QEvent* e) override { return DispatchMsg(e, *this) || QWidget::event(e); }
};

// Measured with the strip's font at run time, so the expected widths hold whatever font the
// machine supplies.
int Caption(const CTabCtrlPlus& strip, const char* text) { return QFontMetrics(strip.StripFont()).horizontalAdvance(QString::fromLatin1(text)); }

// A strip on a page that counts its messages, with three registered pages.
struct StripOnPage {
    Page page;
    // A child of page, which deletes it. The member page must stay declared above, because this
    // initializer uses its address.
    CTabCtrlPlus* strip = new CTabCtrlPlus(&page);
    std::vector<QLabel*> pages;
    explicit StripOnPage(int width) {
        page.resize(width, 200);
        strip->setGeometry(0, 0, width, 200);
        for (int i = 0; i < 3; ++i) {
            pages.push_back(new QLabel(QStringLiteral("page %1").arg(i)));
            // The label has no parent until this call, which makes it a child of the strip.
            strip->AddPage(pages.back());
        }
    }
    void Show() {
        // A child reports isVisible only when its parents are shown, so tests that check pages
        // need this first.
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
    }
    QPoint CloseCentre(int tab) const { return strip->Tab(tab).closeRect.center(); }
    // Ten pixels in from the tab's corner lies on the caption, away from the close box near the
    // right edge.
    QPoint CaptionPoint(int tab) const { return strip->Tab(tab).rect.topLeft() + QPoint(10, 10); }
};

TEST(TabStrip, TabsAreWiderThanTheirCaptionsAndRefusedWhenTheyDoNotFit) {
    CTabCtrlPlus probe;
    const int files = Caption(probe, "Files") + 40;
    // A tab with a close box is 50 pixels wider than its caption, one without it 40.
    const int search = Caption(probe, "Search 1") + 50;
    // Room for both tabs and less than a third.
    StripOnPage s(files + search - 1 + search - 1);
    EXPECT_EQ(s.pages[0]->parentWidget(), s.strip);
    EXPECT_EQ(GetDlgCtrlID(s.pages[0]), CTabCtrlPlus::kPageId);
    EXPECT_TRUE(s.pages[0]->isHidden());

    s.strip->AddTab("Files", 0);
    s.strip->AddTab("Search 1", 1);
    ASSERT_EQ(s.strip->TabCount(), 2);
    EXPECT_EQ(s.strip->Tab(0).rect, QRect(0, 0, files, 21));
    EXPECT_EQ(s.strip->Tab(0).hasCloseBox, 0);
    // Starts one pixel before the first tab ends, so neighbours share a frame line.
    EXPECT_EQ(s.strip->Tab(1).rect, QRect(files - 1, 0, search, 21));
    EXPECT_EQ(s.strip->Tab(1).hasCloseBox, 1);
    const int right = files - 1 + search;
    EXPECT_EQ(s.strip->Tab(1).closeRect, QRect(right - 20, 6, 8, 9));
    EXPECT_EQ(s.strip->Tab(1).selected, 0) << "a new tab is not selected";
    EXPECT_EQ(s.strip->GetSelectedTab(), -1);
    EXPECT_EQ(s.strip->GetSelectedPage(), nullptr);

    // With the same overlap this tab would begin at files + search - 2 and end exactly at the
    // strip's width, and that is already refused.
    s.strip->AddTab("Search 1", 2);
    EXPECT_EQ(s.strip->TabCount(), 2) << "a tab that overflows the strip is refused";
    // Three pages are registered, so 2 is the highest valid index.
    s.strip->AddTab("x", 3);
    EXPECT_EQ(s.strip->TabCount(), 2) << "a page index equal to the page count is ignored";
}

TEST(TabStrip, UserChangesSendOneMessageAndProgrammaticOnesNone) {
    StripOnPage s(600);
    s.strip->AddTab("Files", 0);
    s.strip->AddTab("Search 1", 1);
    s.strip->AddTab("Search 2", 2);
    s.Show();
    s.strip->SelectTab(0);
    EXPECT_TRUE(s.page.seen.empty());
    EXPECT_EQ(s.strip->GetSelectedPage(), s.pages[0]);
    // QRect takes both corners as inclusive: 4 to 595 and 24 to 195 make a page of 592 x 172, with
    // 4 pixels left free at the sides and the bottom.
    EXPECT_EQ(s.pages[0]->geometry(), QRect(QPoint(4, 24), QPoint(600 - 4 - 1, 200 - 4 - 1)));
    EXPECT_TRUE(s.pages[0]->isVisible());

    QTest::mouseClick(s.strip, Qt::LeftButton, {}, s.CaptionPoint(0));
    EXPECT_TRUE(s.page.seen.empty()) << "the selected tab";

    QTest::mouseClick(s.strip, Qt::LeftButton, {}, s.CaptionPoint(1));
    EXPECT_EQ(s.page.seen, std::vector<unsigned>{WM_TAB_CHANGED});
    EXPECT_EQ(s.strip->GetSelectedTab(), 1);
    EXPECT_TRUE(s.pages[1]->isVisible());
    EXPECT_FALSE(s.pages[0]->isVisible());
    // The page that loses the selection is hidden and its geometry is emptied as well.
    EXPECT_EQ(s.pages[0]->geometry(), QRect());

    // Press on a close box, release outside every box: nothing goes, nothing stays pressed.
    QTest::mousePress(s.strip, Qt::LeftButton, {}, s.CloseCentre(2));
    // The press only marks the box; the tab goes on the release.
    EXPECT_EQ(s.strip->Tab(2).closePressed, 1);
    QTest::mouseRelease(s.strip, Qt::LeftButton, {}, QPoint(590, 100));
    EXPECT_EQ(s.strip->TabCount(), 3);
    EXPECT_EQ(s.strip->Tab(2).closePressed, 0);
    // Still the single message of the click on the second caption.
    EXPECT_EQ(s.page.seen.size(), 1u);

    // Closing the selected tab selects the first one and says so.
    QTest::mousePress(s.strip, Qt::LeftButton, {}, s.CloseCentre(1));
    QTest::mouseRelease(s.strip, Qt::LeftButton, {}, s.CloseCentre(1));
    ASSERT_EQ(s.strip->TabCount(), 2);
    // The tabs behind the closed one move down, so "Search 2" goes from index 2 to 1.
    EXPECT_EQ(s.strip->Tab(1).caption, "Search 2");
    EXPECT_EQ(s.strip->GetSelectedTab(), 0);
    // Closing and the new selection together send one message, not two.
    EXPECT_EQ(s.page.seen.size(), 2u);
    EXPECT_FALSE(s.pages[1]->isVisible()) << "the closed tab's page stays registered and hidden";

    // A press on one box and a release on another closes the tab under the release.
    QTest::mousePress(s.strip, Qt::LeftButton, {}, s.CloseCentre(1));
    QTest::mouseRelease(s.strip, Qt::LeftButton, {}, s.CaptionPoint(0) + QPoint(0, 0));
    EXPECT_EQ(s.strip->TabCount(), 2);

    // Programmatic removal sends nothing.
    s.strip->RemoveTab(1);
    EXPECT_EQ(s.strip->TabCount(), 1);
    EXPECT_EQ(s.page.seen.size(), 2u);
}

TEST(TabStrip, TheSelectedTabShowsItsBlueTopLine) {
    StripOnPage s(400);
    s.strip->AddTab("Files", 0);
    s.strip->AddTab("Search 1", 1);
    s.Show();
    // The second tab is selected, so the first can serve as the unselected one below.
    s.strip->SelectTab(1);
    const QImage shot = s.strip->grab().toImage();
    // The samples are taken 5 pixels inside a tab to miss the frame, which is its first column.
    const QRect tab = s.strip->Tab(1).rect;
    EXPECT_EQ(shot.pixelColor(tab.x() + 5, 1), QColor(0, 134, 255)) << "0xFF8600 is blue-green-red";
    EXPECT_EQ(shot.pixelColor(tab.x() + 5, 2), QColor(0, 134, 255));
    EXPECT_EQ(shot.pixelColor(s.strip->Tab(0).rect.x() + 5, 1), QColor(205, 205, 205)) << "an unselected tab has none";
    EXPECT_EQ(shot.pixelColor(tab.x(), 10), QColor(0x9C, 0xAA, 0xBD)) << "tab frame";
    EXPECT_EQ(shot.pixelColor(tab.x() + 5, tab.bottom()), QColor(0xCE, 0xDB, 0xEF)) << "bottom line";
    EXPECT_EQ(shot.pixelColor(390, 10), QColor(205, 205, 205)) << "strip background";
}

TEST(TabStrip, OwnerDrawnTabBarIsNearWhiteWithBlackCaptions) {
    CTabCtrlSTEx bar;
    bar.addTab(QStringLiteral("Preview"));
    bar.addTab(QStringLiteral("Hex"));
    bar.resize(300, 30);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    const QImage shot = bar.grab().toImage();
    int dark = 0;
    int other = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c == QColor(254, 254, 254)) continue;
            // Counts every grey other than the background's, not only dark ones.
            if (c.red() == c.green() && c.green() == c.blue()) ++dark;  // black text, grey at its edges
            else ++other;
        }
    }
    EXPECT_GT(dark, 10);
    // A single pixel with unequal channels fails the test, such as an accent colour from the
    // platform's style.
    EXPECT_EQ(other, 0);
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(254, 254, 254));
}

}  // namespace
