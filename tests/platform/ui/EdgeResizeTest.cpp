// Edge resizing: where each edge ends up and its minimum, and the tracking that stands in for the window system.
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/ui/EdgeResize.h"

using velta::ui::EdgeResize;
using velta::ui::ResizedGeometry;

namespace {

// Checks edge resizing at two levels. ResizedGeometry is tried as plain arithmetic, from a start
// rectangle, a set of edges, a mouse offset and a minimum size. EdgeResize is then driven with
// hand-made mouse events through Press, Move and Release on a shown window, whose geometry tells
// whether a move was taken. On the offscreen platform Press falls back to this tracking, and Move
// acts only between Press and Release with the button held.
TEST(EdgeResize, EachEdgeFollowsTheMouseAndStopsAtTheMinimum) {
    const QRect start(100, 50, 400, 300);
    const QSize minimum(300, 200);
    struct Case {
        const char* name;
        Qt::Edges edges;
        QPoint delta;
        QRect expected;
    };
    // The edge opposite the dragged one stays put, also at the minimum: the left edge moved in by
    // 150 would leave a width of 250, so it stops at x = 200, which keeps the right side at 500
    // and the width at 300.
    const Case cases[] = {
        {"no edge", {}, QPoint(40, 40), start},
        {"left out", Qt::LeftEdge, QPoint(-30, 9), QRect(70, 50, 430, 300)},
        {"left in past the minimum", Qt::LeftEdge, QPoint(150, 0), QRect(200, 50, 300, 300)},
        {"right out", Qt::RightEdge, QPoint(25, -9), QRect(100, 50, 425, 300)},
        {"right in past the minimum", Qt::RightEdge, QPoint(-150, 0), QRect(100, 50, 300, 300)},
        {"top up", Qt::TopEdge, QPoint(9, -20), QRect(100, 30, 400, 320)},
        {"top down past the minimum", Qt::TopEdge, QPoint(0, 150), QRect(100, 150, 400, 200)},
        {"bottom down", Qt::BottomEdge, QPoint(-9, 35), QRect(100, 50, 400, 335)},
        {"bottom up past the minimum", Qt::BottomEdge, QPoint(0, -150), QRect(100, 50, 400, 200)},
        {"top left both ways", Qt::TopEdge | Qt::LeftEdge, QPoint(-10, -20), QRect(90, 30, 410, 320)},
        {"bottom right in past both minimums", Qt::BottomEdge | Qt::RightEdge, QPoint(-500, -500), QRect(100, 50, 300, 200)},
        {"top right", Qt::TopEdge | Qt::RightEdge, QPoint(10, 10), QRect(100, 60, 410, 290)},
    };
    for (const Case& c : cases) EXPECT_EQ(ResizedGeometry(start, c.edges, c.delta, minimum), c.expected) << c.name;
}

class Window : public QWidget {
public:
    QMouseEvent Event(QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        return QMouseEvent(type, QPointF(local), mapToGlobal(QPointF(local)), Qt::LeftButton, buttons, Qt::NoModifier);
    }
};

TEST(EdgeResize, WithoutASystemResizeTheWindowFollowsWhileTheButtonIsHeld) {
    Window w;
    w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    w.setMinimumSize(200, 100);
    w.setGeometry(100, 100, 300, 200);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EdgeResize resize;

    // The point lies on the top row, yet the press is refused: the edges passed in decide, not the
    // position.
    QMouseEvent inside = w.Event(QEvent::MouseButtonPress, QPoint(150, 0), Qt::LeftButton);
    EXPECT_FALSE(resize.Press(&w, {}, &inside)) << "no edge: the press is not ours";
    EXPECT_FALSE(resize.IsTracking());

    QMouseEvent press = w.Event(QEvent::MouseButtonPress, QPoint(299, 100), Qt::LeftButton);
    ASSERT_TRUE(resize.Press(&w, Qt::RightEdge, &press));
    ASSERT_TRUE(resize.IsTracking()) << "offscreen offers no system resize";
    // The mouse goes from x = 299 to 339, so the width grows by 40 to 340. Its 20 pixels downward
    // change nothing, as only the right edge was pressed.
    QMouseEvent drag = w.Event(QEvent::MouseMove, QPoint(339, 120), Qt::LeftButton);
    EXPECT_TRUE(resize.Move(&w, &drag));
    EXPECT_EQ(w.geometry(), QRect(100, 100, 340, 200));

    QMouseEvent hover = w.Event(QEvent::MouseMove, QPoint(100, 50), Qt::NoButton);
    EXPECT_FALSE(resize.Move(&w, &hover)) << "a move without the button is the caller's";
    EXPECT_EQ(w.geometry(), QRect(100, 100, 340, 200));

    resize.Release();
    EXPECT_FALSE(resize.IsTracking());
    // The button still reads as held here, so it is Release alone that makes Move refuse.
    QMouseEvent late = w.Event(QEvent::MouseMove, QPoint(380, 120), Qt::LeftButton);
    EXPECT_FALSE(resize.Move(&w, &late));
    EXPECT_EQ(w.geometry(), QRect(100, 100, 340, 200));
}

}  // namespace
