// The fixed-pane splitter: the clamp after a drag, the fixed pane across resizes, the flat bar.
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "app/controls/CExSplitterWnd.h"

namespace {

// Checks the splitter's arithmetic by itself and then in shown windows. ClampFixedPane is called
// with plain numbers; the other tests give a CExSplitterWnd two panes and a SplitterLayout, resize
// it and read the sizes back. The layout values are the arrangement (2 columns, 1 rows, 0 plain),
// the index of the fixed pane, its size, and its least and greatest size.
TEST(ExSplitter, ClampAfterADrag) {
    const SplitterLayout tree{2, 0, 200, 100, 400};   // tree beside the list
    const SplitterLayout band{1, 1, 100, 100, 340};   // partition grid above the layout band
    const int bar = 4;
    struct Case {
        const char* what;
        SplitterLayout layout;
        int total, first, fixed, expected;
    };
    // The expected value is the new size of the first pane, or -1 to leave the bar alone. With the
    // second pane fixed it is total - bar - limit: 500 - 4 - 100 = 396 and 500 - 4 - 340 = 156.
    const Case cases[] = {
        {"tree 60 snaps to 100", tree, 800, 60, 60, 100},
        {"tree 500 snaps to 400", tree, 800, 500, 500, 400},
        {"tree 250 stays", tree, 800, 250, 250, -1},
        {"band of 20 snaps to 100", band, 500, 476, 20, 396},
        {"band of 400 snaps to 340", band, 500, 96, 400, 156},
        {"band of 200 stays", band, 500, 296, 200, -1},
        {"first row never under 20", SplitterLayout{1, 1, 100, 100, 600}, 500, 10, 486, 20},
        {"columns keep a thin first column", SplitterLayout{2, 1, 100, 100, 600}, 500, 10, 486, -1},
        {"plain splitter", SplitterLayout{0, 0, 200, 100, 400}, 800, 60, 60, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ClampFixedPane(c.layout, c.total, bar, c.first, c.fixed), c.expected) << c.what;
}

TEST(ExSplitter, SecondRowKeepsItsSizeWhenTheWindowGrows) {
    CExSplitterWnd splitter;
    // addWidget takes ownership of the label, and the order of the calls gives the pane index that
    // the layout refers to.
    splitter.addWidget(new QLabel(QStringLiteral("grid")));
    splitter.addWidget(new QLabel(QStringLiteral("band")));
    splitter.SetLayout({1, 1, 100, 100, 340});
    splitter.resize(600, 400);
    splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter));
    EXPECT_EQ(splitter.orientation(), Qt::Vertical);
    EXPECT_EQ(splitter.sizes().value(1), 100);
    splitter.resize(600, 700);
    EXPECT_EQ(splitter.sizes().value(1), 100);
    EXPECT_EQ(splitter.sizes().value(0), 700 - splitter.handleWidth() - 100);
    // A drag that left the band at 150 is undone by the next resize: the configured size stands.
    splitter.setSizes({700 - splitter.handleWidth() - 150, 150});
    splitter.resize(600, 650);
    EXPECT_EQ(splitter.sizes().value(1), 100);
    // Handle 1 is the bar between panes 0 and 1; QSplitter keeps handle 0 hidden.
    const QImage bar = splitter.handle(1)->grab().toImage();
    EXPECT_EQ(bar.pixel(bar.width() / 2, bar.height() / 2) & 0xFFFFFFu, 0xCDCDCDu);
}

TEST(ExSplitter, FirstColumnKeepsItsSizeAndTheListTakesTheChange) {
    CExSplitterWnd splitter;
    splitter.addWidget(new QLabel(QStringLiteral("tree")));
    splitter.addWidget(new QLabel(QStringLiteral("list")));
    splitter.SetLayout({2, 0, 200, 100, 400});
    splitter.resize(800, 300);
    splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter));
    EXPECT_EQ(splitter.sizes().value(0), 200);
    splitter.resize(1000, 300);
    EXPECT_EQ(splitter.sizes().value(0), 200);
    EXPECT_EQ(splitter.sizes().value(1), 1000 - splitter.handleWidth() - 200);
}

}  // namespace
