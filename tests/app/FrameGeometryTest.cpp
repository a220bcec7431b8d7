// The skinned frame's measures and its hit test.
#include <gtest/gtest.h>

#include "app/FrameGeometry.h"

using namespace frame;

namespace {

// Checks the frame arithmetic in both directions, from client size to window size and back, then
// places the caption buttons and asks which part of the window a point hits. The functions take
// sizes and points only, so no window is created. The hit cases share one 969 by 692 window and
// differ in the point and in whether it is maximised.
TEST(FrameGeometry, ButtonPlacesAndHitTest) {
    EXPECT_EQ(WindowSizeForClient(kClientSize), QSize(969, 692));
    // The margins are 8 at the left, right and bottom and 34 on top: 953 + 16 = 969 and 650 + 42 =
    // 692.
    EXPECT_EQ(ClientRect(QSize(969, 692)), QRect(8, 34, 953, 650));
    // Buttons are measured from the right edge, so three widths must give the same offsets, 22
    // apart.
    for (int w : {969, 1200, 1599}) {
        EXPECT_EQ(CaptionButtonRect(kMenuButton, w), QRect(w - 95, 6, 22, 22));
        EXPECT_EQ(CaptionButtonRect(kMinButton, w), QRect(w - 73, 6, 22, 22));
        EXPECT_EQ(CaptionButtonRect(kMaxButton, w), QRect(w - 51, 6, 22, 22));
        EXPECT_EQ(CaptionButtonRect(kCloseButton, w), QRect(w - 29, 6, 22, 22));
    }
    const QSize win(969, 692), icon(16, 16);
    struct Case {
        QPoint p;
        bool maximized;
        int hit;
    };
    const Case cases[] = {
        {QPoint(969 - 95 + 5, 10), false, HTCAPTION},  // the menu button answers as caption
        {QPoint(969 - 73, 6), false, HTMINBUTTON},
        {QPoint(969 - 51 + 21, 27), false, HTMAXBUTTON},
        {QPoint(969 - 29 + 3, 17), false, HTCLOSE},
        {QPoint(969 - 29 + 3, 28), false, HTCAPTION},  // just below the close button
        {QPoint(20, 20), false, HTSYSMENU},
        {QPoint(400, 20), false, HTCAPTION},
        {QPoint(400, 300), false, HTCLIENT},
        {QPoint(2, 300), false, HTLEFT},
        {QPoint(965, 300), false, HTRIGHT},
        {QPoint(400, 2), false, HTTOP},
        {QPoint(400, 689), false, HTBOTTOM},
        {QPoint(1, 1), false, HTTOPLEFT},
        {QPoint(967, 3), false, HTTOPRIGHT},
        {QPoint(3, 688), false, HTBOTTOMLEFT},
        {QPoint(966, 690), false, HTBOTTOMRIGHT},
        {QPoint(400, 2), true, HTCAPTION},  // maximised: no sizing
        {QPoint(2, 300), true, HTBORDER},
    };
    for (const Case& c : cases) EXPECT_EQ(HitTest(c.p, win, icon, c.maximized), c.hit) << c.p.x() << "," << c.p.y();
}

}  // namespace
