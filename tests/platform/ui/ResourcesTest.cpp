// The string table, the compiled bitmaps and the skin files: every picture the windows load, at its size.
#include <QApplication>
#include <QFile>
#include <QMovie>
#include <gtest/gtest.h>

#include "platform/ui/Resources.h"
#include "res/SkinCatalog.h"

using namespace velta::ui;

TEST(StringTable, TextsAreKeptByteForByte) {
    EXPECT_EQ(LoadStr(242), "Exit now?");
    EXPECT_EQ(LoadStr(330), "NO");
    EXPECT_EQ(LoadStr(168), "Warning! Failed to set the timer!");
    EXPECT_EQ(LoadStr(401), "Fail to allocate the Memory. Please untick \"Recover RAW file\" option in \"Option\" > \"RAW\" and try again.");
    EXPECT_EQ(LoadStr(61230), "Select a partition to recover, please.");
    EXPECT_EQ(LoadStr(1), "");
    EXPECT_EQ(LoadStr(-5), "");
}

TEST(Bitmaps, EveryIdExistsAtItsSizeInItsStateColour) {
    for (const velta::res::BitmapSpec& b : velta::res::kBitmaps) {
        const QPixmap pixmap = LoadBitmapRes(b.id);
        ASSERT_FALSE(pixmap.isNull()) << b.id;
        EXPECT_EQ(pixmap.size(), QSize(b.width, b.height)) << b.id;
        const QImage img = pixmap.toImage();
        QPoint sample(2, 2);
        if (b.look == velta::res::Look::Icon) {
            sample = b.colour == velta::res::kIconWarning ? QPoint(b.width / 2, b.height - 4) : QPoint(6, b.height / 2);
        }
        if (b.look == velta::res::Look::Expand || b.look == velta::res::Look::Collapse) continue;
        EXPECT_EQ(img.pixelColor(sample).rgb() & 0xFFFFFF, b.colour) << b.id;
    }
    EXPECT_TRUE(LoadBitmapRes(99999).isNull());
    // The four states of one button differ, so a test can tell which is shown.
    EXPECT_NE(LoadBitmapRes(449).toImage().pixel(2, 2), LoadBitmapRes(448).toImage().pixel(2, 2));
    EXPECT_NE(LoadBitmapRes(450).toImage().pixel(2, 2), LoadBitmapRes(451).toImage().pixel(2, 2));
}

TEST(Bitmaps, KeyedPicturesHaveNoPixelBetweenTheKeyAndTheInk) {
    // A pixel that is nearly magenta survives the key and shows as a fringe around the mark.
    for (const velta::res::BitmapSpec& b : velta::res::kBitmaps) {
        if (b.colour != velta::res::kMagentaKey) continue;
        const QImage img = LoadBitmapRes(b.id).toImage();
        int fringe = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                const bool magentaLike = c.red() > c.green() + 80 && c.blue() > c.green() + 80;
                if (magentaLike && (c.rgb() & 0xFFFFFF) != velta::res::kMagentaKey) ++fringe;
            }
        }
        EXPECT_EQ(fringe, 0) << b.id;
    }
}

TEST(SkinFiles, AreInstalledBesideTheProgramAtTheirSizes) {
    // The build copies "info" beside the program, so the build folder runs as a portable install.
    SetSkinFolderForTests(std::string(VELTA_PROGRAM_DIR) + "/info");
    for (const velta::res::SkinFileSpec& s : velta::res::kSkinFiles) {
        const QImage img = LoadSkinImage(s.name);
        ASSERT_FALSE(img.isNull()) << s.name;
        EXPECT_EQ(img.size(), QSize(s.width, s.height)) << s.name;
    }
    QMovie spinner(QString::fromStdString(GetSkinFilePath("waitupgrade.gif")));
    EXPECT_GE(spinner.frameCount(), 2);
    const QImage frame = LoadSkinImage("mainbg.png");
    EXPECT_EQ(frame.pixelColor(40, 10).rgb() & 0xFFFFFF, velta::res::kFrameCaption);
    EXPECT_EQ(frame.pixelColor(2, 60).rgb() & 0xFFFFFF, velta::res::kFrameBorder);
    EXPECT_EQ(frame.pixelColor(60, 60).rgb() & 0xFFFFFF, velta::res::kSkinBody);
    const QImage close = LoadSkinImage("close-button.bmp");
    EXPECT_EQ(close.pixelColor(1, 1).rgb() & 0xFFFFFF, velta::res::kStateNormal);
    EXPECT_EQ(close.pixelColor(22 + 1, 1).rgb() & 0xFFFFFF, velta::res::kStateHover);
    EXPECT_EQ(close.pixelColor(44 + 1, 1).rgb() & 0xFFFFFF, velta::res::kStatePressed);
    EXPECT_EQ(close.pixelColor(66 + 1, 1).rgb() & 0xFFFFFF, velta::res::kStateDisabled);

    // A missing skin is skipped, and only plain names are looked up.
    EXPECT_TRUE(LoadSkinImage("no-such.png").isNull());
    EXPECT_TRUE(LoadSkinImage("../info/mainbg.png").isNull());
    SetSkinFolderForTests("");
}
