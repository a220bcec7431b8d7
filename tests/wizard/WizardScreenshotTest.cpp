// What a person sees, under Xvfb: the program's frame on the mode page, on the deleted-file volume list and on the
// file page after a scan of a volume with deleted files; the pictures stay in the build folder to be looked at.
#include <QImage>
#include <gtest/gtest.h>

#include "res/SkinCatalog.h"
#include "support/FixtureCache.h"
#include "support/TestSupport.h"

using namespace velta::test;

namespace {

// A 1280 x 1024 screen without a window manager: the 969 x 692 frame is centred; the client starts 8 and 34 in.
constexpr int kClientLeft = 639 - 969 / 2 + 8;
constexpr int kClientTop = 511 - 692 / 2 + 34;

QImage Shoot(const std::string& page, const std::string& disks, const std::string& png) {
    const std::string folder = ScratchDir("program-" + page);
    std::string out;
    EXPECT_EQ(RunShell("env ASAN_OPTIONS=detect_leaks=0 VELTA_PROGRAM_FOLDER='" + folder + "' VELTA_PRODUCT_WEB_PAGE=http://127.0.0.1:9/ "
                       "VELTA_DISK_IMAGES='" + disks + "' '" + SourcePath("scripts/screenshot") + "' -o '" + png + "' -d 2 '" +
                       VELTA_PROGRAM_DIR "/wizard-shot' " + page + " 2>&1",
                       &out),
              0)
        << out;
    return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
}

uint32_t Rgb(const QImage& img, int x, int y) { return img.pixel(kClientLeft + x, kClientTop + y) & 0xFFFFFFu; }

TEST(WizardScreenshots, TheModePageTheVolumeListAndTheFilePageAfterAScan) {
    ASSERT_TRUE(ToolsInstalled({"Xvfb", "xauth", "import", "xwininfo"}));
    std::string why;
    const std::string disks = CachedFixture("make-deleted-files-disks.sh", "fat32", "deleted-files-fat32", why);
    ASSERT_FALSE(disks.empty()) << why;
    const std::string shots = VELTA_SHOT_DIR;
    RunShell("mkdir -p '" + shots + "'");
    const std::string image = disks + "/fat32.img";

    const QImage mode = Shoot("mode", image, shots + "/wizard-mode.png");
    ASSERT_FALSE(mode.isNull());
    EXPECT_EQ(Rgb(mode, 10, 150), 0xFEFEFEu) << "the mode page's white ground";
    // The pointer rests at the screen's centre, over the All tile; the Audio tile below it is not hovered.
    EXPECT_EQ(Rgb(mode, 282 + 1, 72 + 47 + 222 + 100), velta::res::kStateNormal) << "the Audio tile's frame, beside the lost-partition tile";

    const QImage volumes = Shoot("deleted", image, shots + "/wizard-volumes.png");
    ASSERT_FALSE(volumes.isNull());
    EXPECT_EQ(Rgb(volumes, 45, 72 + 200), 0xCDCDCDu) << "the panel behind the device table";
    EXPECT_EQ(Rgb(volumes, 953 - 105 + 5, 650 - 50 + 5), velta::res::kStateNormal) << "Next";

    const QImage files = Shoot("files", image, shots + "/wizard-file-page.png");
    ASSERT_FALSE(files.isNull());
    EXPECT_EQ(Rgb(files, 110 + 5, 650 - 50 + 5), velta::res::kStateNormal) << "Deep Scan, offered after a deleted-file scan";
    // The browser fills the tab strip: its tree pane is white where the two deleted files' folders are listed.
    EXPECT_EQ(Rgb(files, 49 + 100, 72 + 52 + 21 + 60), 0xFFFFFFu);
}

}  // namespace
