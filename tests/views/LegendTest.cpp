// The file-state legend: Close and Escape cancel it, the title band drags it, and its frame and band colours.
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "views/browser/CAttributesStates.h"

namespace {

// Opens the file-state legend and checks how it closes, how it is dragged and how it is painted.
// The closing test runs it with DoModal to get the result; the others use Create, which returns at
// once, and finish with DestroyWindow.
TEST(Legend, CloseAndEscapeBothCancel) {
    for (bool escape : {false, true}) {
        CAttributesStates legend;
        // DoModal does not return until the dialog ends, so the closing action is queued
        // beforehand and runs once the modal event loop is turning.
        QTimer::singleShot(0, [&] {
            if (escape) QTest::keyClick(&legend, Qt::Key_Escape);
            else legend.SendCommand(CAttributesStates::kClose);
        });
        EXPECT_EQ(legend.DoModal(), velta::ui::IDCANCEL) << (escape ? "Escape" : "Close");
    }
}

TEST(Legend, TheTitleBandDragsAndThePictureDoesNot) {
    CAttributesStates legend;
    ASSERT_TRUE(legend.Create());
    legend.move(100, 100);
    const QPoint start = legend.pos();
    QTest::mousePress(&legend, Qt::LeftButton, {}, QPoint(40, 10));
    QTest::mouseMove(&legend, QPoint(70, 30));
    QTest::mouseRelease(&legend, Qt::LeftButton, {}, QPoint(70, 30));
    EXPECT_EQ(legend.pos(), start + QPoint(30, 20));
    auto* picture = legend.ItemAs<QLabel>(CAttributesStates::kPicture);
    ASSERT_NE(picture, nullptr);
    const QPoint moved = legend.pos();
    const QPoint onPicture = picture->geometry().center();
    // The events go to the legend itself here as well, not to the picture label, so the position
    // of the press alone decides whether a drag begins.
    QTest::mousePress(&legend, Qt::LeftButton, {}, onPicture);
    QTest::mouseMove(&legend, onPicture + QPoint(30, 30));
    QTest::mouseRelease(&legend, Qt::LeftButton, {}, onPicture + QPoint(30, 30));
    EXPECT_EQ(legend.pos(), moved);
    legend.DestroyWindow();
}

TEST(Legend, FrameBandPictureAndTitle) {
    CAttributesStates legend;
    ASSERT_TRUE(legend.Create());
    const QImage shot = legend.grab().toImage();
    const int w = shot.width();
    EXPECT_EQ(w, 222) << "148 dialog units";
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(0x3B, 0x40, 0x4A));
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(0x3B, 0x40, 0x4A)) << "the rounded corner shows the frame";
    // Column 21 lies left of the title label, which starts at 31, so no text disturbs the colour.
    // Row 15 is about halfway down the band, where the shade should be near (228 + 200) / 2 = 214.
    const QColor band = shot.pixelColor(w / 2 - 90, 15);
    EXPECT_NEAR(band.red(), (0xE4 + 0xC8) / 2, 8);
    EXPECT_EQ(band.red(), band.blue());
    // Row 30 is the dividing line: the title covers rows 1 to 29 and the plain body colour begins
    // at row 31.
    EXPECT_EQ(shot.pixelColor(10, 30), QColor(0xB0, 0xB4, 0xB7));
    EXPECT_EQ(shot.pixelColor(10, 31), QColor(0xF1, 0xF1, 0xF1));
    EXPECT_EQ(shot.pixelColor(10, shot.height() - 20), QColor(0xF1, 0xF1, 0xF1));
    auto* title = legend.ItemAs<QLabel>(CAttributesStates::kTitle);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Velta Recovery");
    EXPECT_EQ(title->geometry(), QRect(w / 2 - 80, 1, 160, 29));
    auto* picture = legend.ItemAs<QLabel>(CAttributesStates::kPicture);
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->pixmap().isNull());
    legend.DestroyWindow();
}

}  // namespace
