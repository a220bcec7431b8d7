// The views' platform pieces: the private temporary folder, file times, and type names and icons by extension.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QTimeZone>
#include <filesystem>

#include "support/TestSupport.h"
#include "views/platform/FileTimes.h"
#include "views/platform/ShellTypeInfo.h"
#include "views/platform/TempFiles.h"

namespace fs = std::filesystem;
using namespace velta::views;

namespace {

TEST(TempFiles, APrivateFolderAndFilesThatAreNeverShared) {
    const std::string parent = velta::test::ScratchDir("tempfiles");
    const std::string folder = MakePrivateFolderIn(parent);
    ASSERT_FALSE(folder.empty());
    struct stat st{};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(MakePrivateFolderIn(parent), folder) << "each call makes a new folder";

    const std::string a = CreateTempFile("~@!", ".doc");
    const std::string b = CreateTempFile("~@!", ".doc");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(fs::path(a).parent_path().string(), PrivateTempFolder());
    EXPECT_EQ(fs::path(a).extension(), ".doc");
    EXPECT_EQ(fs::path(a).filename().string().rfind("~@!", 0), 0u);
    ASSERT_EQ(stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(PrivateTempFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(MakePrivateFolderIn(parent + "/missing/below"), "");
    fs::remove(a);
    fs::remove(b);
}

TEST(FileTimes, CalendarValuesWithoutAZone) {
    const QDateTime t = FileTimeToDateTime(132539328000000000ULL);
    EXPECT_EQ(t, QDateTime(QDate(2021, 1, 1), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(DateTimeToFileTime(t), 132539328000000000ULL);
    EXPECT_EQ(FileTimeToDateTime(0).date(), QDate(1601, 1, 1));
    EXPECT_FALSE(FileTimeToDateTime(1ULL << 63).isValid());
    EXPECT_EQ(DateTimeToFileTime(QDateTime()), 0u);
    // A local time is read by its calendar fields, as stored times are.
    EXPECT_EQ(DateTimeToFileTime(QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::LocalTime)), 132539328000000000ULL);
}

TEST(ShellTypeInfo, NamesAndIconsByExtension) {
    EXPECT_FALSE(ShellTypeName("photo.png").isEmpty());
    EXPECT_NE(ShellTypeName("photo.png"), "File");
    EXPECT_EQ(ShellTypeName("photo.png"), ShellTypeName("OTHER.PNG")) << "extension only, any case";
    EXPECT_TRUE(ShellTypeName("photo.png").front().isUpper());
    EXPECT_EQ(ShellTypeName("data.zz-no-such-type"), "File");
    EXPECT_EQ(ShellTypeName("noextension"), "File");
    EXPECT_FALSE(ShellTypeIcon("data.zz-no-such-type").isNull()) << "our own picture stands in";
    EXPECT_FALSE(ShellTypeIcon("photo.png").isNull());
    EXPECT_FALSE(ShellTypeIcon("x.zz-no-such-type", kLargeIcon).pixmap(kLargeIcon).isNull());
}

}  // namespace
