// The registered file-type map: a fixture MIME database gives exactly the expected map; the system one its many
// entries; the ordering of names ignores letter case.
#include <QMimeDatabase>
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/FixtureCache.h"
#include "support/TestSupport.h"
#include "views/types/FileTypeMap.h"

namespace {

TEST(FileTypeMap, AFixtureDatabaseGivesExactlyTheExpectedMap) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"update-mime-database"}));
    std::string why;
    const std::string dir = velta::test::CachedFixture("make-mime-database.sh", "", "mime-db", why);
    ASSERT_FALSE(dir.empty()) << why;
    // Each test runs in its own process, so the database is read for the first time here.
    setenv("XDG_DATA_DIRS", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir + "/no-user-data").c_str(), 1);
    FileTypeMap map;
    LoadRegisteredFileTypes(map);
    const FileTypeMap expected{
        {".00(All Files)", "*"},
        {".01File", "*"},
        {"Folder of ours", ".vfd"},
        {"Velta archive", ".vsx"},
        {"Velta note", ".vnt;.vno"},
        {"Velta picture", ".vpa;.vpb;.VPC"},
    };
    EXPECT_EQ(map, expected);
    for (const auto& [name, value] : map) std::printf("  %s = %s\n", name.c_str(), value.c_str());
}

TEST(FileTypeMap, TheSystemDatabaseGivesHundredsOfTypes) {
    FileTypeMap& map = GetFileTypeMap();
    LoadRegisteredFileTypes(map);
    EXPECT_GT(map.size(), 200u);
    EXPECT_EQ(map.begin()->first, ".00(All Files)");
    EXPECT_EQ(std::next(map.begin())->first.rfind(".01", 0), 0u);
    for (const auto& [name, value] : map) {
        if (name.rfind(".0", 0) == 0) continue;
        ASSERT_EQ(value.front(), '.') << name << " = " << value;
        EXPECT_EQ(value.find_first_of("*?[]"), std::string::npos) << name << " = " << value;
    }
    const auto png = map.find("PNG image");
    ASSERT_NE(png, map.end());
    EXPECT_NE(png->second.find(".png"), std::string::npos);
}

TEST(FileTypeMap, NamesDifferingInCaseAreOneKeyWrittenAsFirstSeen) {
    FileTypeMap map;
    AddFileTypeExtension(map, "text document", ".txt");
    AddFileTypeExtension(map, "Text Document", ".text");
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->first, "text document");
    EXPECT_EQ(map.begin()->second, ".txt;.text");
    EXPECT_TRUE(FileTypeNameLess()(".00(All Files)", "A"));
    EXPECT_TRUE(FileTypeNameLess()("a", "B"));
    EXPECT_FALSE(FileTypeNameLess()("b", "A"));
}

}  // namespace
