// The copy-limited rich-text viewer: nothing can be selected or copied, plain keys still scroll.
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "app/controls/CCopyLimitedRichEditCtrl.h"

namespace {

// Sends the view the keys and mouse moves that select or copy in an ordinary text view, then
// checks that selection, clipboard and scroll position are unchanged. A plain arrow key comes last
// and must scroll.
TEST(CopyLimitedRichEdit, NothingCanBeSelectedOrCopiedButPlainKeysScroll) {
    CCopyLimitedRichEditCtrl view;
    QString text;
    // 200 lines in a view 120 pixels high leave plenty to scroll; with a short text the scroll
    // checks would prove nothing.
    for (int i = 0; i < 200; ++i) text += QStringLiteral("Line %1 of the document<br>").arg(i);
    view.setHtml(text);
    view.resize(300, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QClipboard* clipboard = QApplication::clipboard();
    // A known text makes a copy that got through visible.
    clipboard->setText(QStringLiteral("before"));

    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_FALSE(view.textCursor().hasSelection());
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
    EXPECT_EQ(view.verticalScrollBar()->value(), 0) << "Shift with an arrow key does nothing";

    // A drag and a double-click are the two mouse ways to select.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(view.viewport(), QPoint(200, 80));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(200, 80));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(view.textCursor().hasSelection());
    EXPECT_EQ(view.contextMenuPolicy(), Qt::NoContextMenu) << "no Copy item either";

    // Also shows that the earlier 0 came from Shift, not from a view unable to scroll.
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_GT(view.verticalScrollBar()->value(), 0) << "a plain arrow key scrolls";
}

}  // namespace
