// A skinned sample dialog on a real X server (Xvfb): the screen shows its skin, with the corners cut by its region.
#include <QImage>
#include <gtest/gtest.h>

#include "res/SkinCatalog.h"
#include "support/TestSupport.h"

TEST(Screenshot, SkinnedDialogUnderXvfbShowsItsSkinAndRoundCorners) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"Xvfb", "xauth", "import", "xwininfo"}));
    const std::string shot = velta::test::ScratchDir("screenshot") + "/shot.png";
    const std::string command = "'" + velta::test::SourcePath("scripts/screenshot") + "' -o '" + shot + "' -d 1 '" +
                                std::string(VELTA_PROGRAM_DIR) + "/ui-sample-dialog' >/dev/null 2>&1";
    ASSERT_EQ(velta::test::RunShell(command), 0) << command;
    const QImage screen(QString::fromStdString(shot));
    ASSERT_FALSE(screen.isNull());
    auto rgb = [&](int x, int y) { return screen.pixel(x, y) & 0xFFFFFFu; };
    // The sample sits at (100, 100), 444 x 250 pixels.
    EXPECT_EQ(rgb(100, 100), 0u) << "the rounded region cuts the corner";
    EXPECT_EQ(rgb(103, 103), velta::res::kDialogBand);
    EXPECT_EQ(rgb(300, 300), velta::res::kSkinBody);
    EXPECT_EQ(rgb(100 + (444 - 206) / 2 + 2, 100 + 5), velta::res::kTitleLogo);
    EXPECT_EQ(rgb(600, 600), 0u) << "nothing else on the screen";
}
