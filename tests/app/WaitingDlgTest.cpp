// The wait box: its text and the wait cursor until it is taken down.
#include <QApplication>
#include <gtest/gtest.h>

#include "app/dialogs/CWaitingDlg.h"

namespace {

TEST(WaitBox, ShowsItsTextWithTheWaitCursorUntilTakenDown) {
    CWaitingDlg wait;
    ASSERT_TRUE(wait.Create());
    EXPECT_EQ(wait.GetItemText(CWaitingDlg::kText), "Please wait, scanning system...");
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(wait.size(), QSize(309, 70));
    wait.DestroyWindow();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
