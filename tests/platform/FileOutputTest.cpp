// The file-output layer: error codes, create-new and create-always against links, times, read-only and free space.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/FileOutput.h"
#include "support/TestSupport.h"
#include "support/ParamName.h"

namespace fs = std::filesystem;
using namespace velta;

namespace {

// One row of the errno table. The directory flag matters where the same errno has two meanings:
// EEXIST must give 80 when a file was being created and 183 when a directory was.
struct ErrnoCase {
    int err;
    bool directory;
    int code;
};

class ErrnoCodes : public ::testing::TestWithParam<ErrnoCase> {};

// Runs once per table row. The expected codes are plain numbers, so a changed constant in the
// layer cannot silently change the expectation with it.
TEST_P(ErrnoCodes, MapToTheCodesTheFallbacksTest) {
    EXPECT_EQ(WinErrorFromErrno(GetParam().err, GetParam().directory), GetParam().code);
}

// The name generator must give each row a distinct name, since GoogleTest rejects duplicates.
// EEXIST appears twice and only the "_directory" suffix separates the two rows, so a new row needs
// an errno and flag pair not already listed.
INSTANTIATE_TEST_SUITE_P(Table, ErrnoCodes,
                         ::testing::Values(ErrnoCase{ENOENT, false, 3}, ErrnoCase{ENOTDIR, false, 3},
                                           ErrnoCase{ENAMETOOLONG, false, 206}, ErrnoCase{EEXIST, false, 80},
                                           ErrnoCase{EEXIST, true, 183}, ErrnoCase{EACCES, false, 5},
                                           ErrnoCase{ELOOP, false, 5}, ErrnoCase{ENOSPC, false, 112},
                                           ErrnoCase{EFBIG, false, 112}, ErrnoCase{0, false, 0}),
                         [](const auto& info) { return "errno" + std::to_string(info.param.err) + (info.param.directory ? "_directory" : ""); });

TEST(FileOutput, CreateNewNeverOpensWhatIsThere) {
    const std::string dir = test::ScratchDir("out");
    OutputFolder folder;
    ASSERT_EQ(folder.Open(dir), 0);
    OutputFile f;
    ASSERT_EQ(folder.CreateNewFile("a", f), 0);
    ASSERT_TRUE(f.Write("abc", 3));
    f.Close();
    EXPECT_EQ(folder.CreateNewFile("a", f), kWinErrorFileExists);
    // A dangling link is a name that exists: nothing is made at its target.
    fs::create_symlink(dir + "/elsewhere", dir + "/link");
    EXPECT_EQ(folder.CreateNewFile("link", f), kWinErrorFileExists);
    EXPECT_FALSE(fs::exists(dir + "/elsewhere"));
    // A name must be a single component. The slash is refused as an invalid name, not reported as
    // a missing folder "x".
    EXPECT_EQ(folder.CreateNewFile("x/y", f), kWinErrorInvalidName);
    EXPECT_EQ(folder.CreateNewFile(std::string(300, 'n'), f), kWinErrorFilenameExcedRange);

    OutputFolder sub;
    EXPECT_EQ(folder.CreateSubfolder("d", sub), 0);
    EXPECT_EQ(folder.CreateSubfolder("d", sub), kWinErrorAlreadyExists);
    fs::create_symlink(dir, dir + "/dirlink");
    // The link leads to a real directory, yet its name counts as taken and the link is not
    // followed to open a subfolder.
    EXPECT_EQ(folder.CreateSubfolder("dirlink", sub), kWinErrorAlreadyExists);
    // The refused second creation of "a" must not have truncated it either.
    EXPECT_EQ(test::ReadFileBytes(dir + "/a"), "abc");
}

TEST(FileOutput, CreateAlwaysEmptiesAFileButRefusesLinksAndDevices) {
    const std::string dir = test::ScratchDir("out");
    test::WriteFileBytes(dir + "/f", "old contents");
    OutputFile f;
    ASSERT_EQ(CreateAlwaysFile(dir + "/f", f), 0);
    f.Close();
    // Nothing was written after opening, so a size of 0 shows that the open itself dropped the old
    // contents.
    EXPECT_EQ(fs::file_size(dir + "/f"), 0u);
    test::WriteFileBytes(dir + "/victim", "keep");
    fs::create_symlink(dir + "/victim", dir + "/l");
    EXPECT_EQ(CreateAlwaysFile(dir + "/l", f), kWinErrorAccessDenied);
    EXPECT_EQ(test::ReadFileBytes(dir + "/victim"), "keep");
    // Only failure is required here; the exact code for a device is left open.
    EXPECT_NE(CreateAlwaysFile("/dev/null", f), 0);
    EXPECT_EQ(CreateAlwaysFile(dir + "/missing/f", f), kWinErrorPathNotFound);
}

TEST(FileOutput, TimesHolesAndReadOnly) {
    const std::string dir = test::ScratchDir("out");
    OutputFolder folder;
    ASSERT_EQ(folder.Open(dir), 0);
    OutputFile f;
    ASSERT_EQ(folder.CreateNewFile("t", f), 0);
    ASSERT_TRUE(f.Write("x", 1));
    // Skipping moves the position without writing, so the file ends at the new position only once
    // EndAtPosition sets its size: 1 + 1048576 = 1048577 bytes.
    ASSERT_TRUE(f.Skip(1 << 20));
    ASSERT_TRUE(f.EndAtPosition());
    // 2001-09-09 01:46:40 UTC and one tick: FILETIME counts 100 ns from 1601.
    const uint64_t modification = (1000000000ULL + 11644473600ULL) * 10000000ULL + 1;
    // The times come after the last write, because a later write would move the modification time
    // again.
    ASSERT_TRUE(f.SetTimes(0, modification));
    ASSERT_TRUE(f.SetReadOnly());
    struct stat before{};
    ASSERT_EQ(::fstat(f.Descriptor(), &before), 0);
    ASSERT_TRUE(f.Close());
    struct stat st{};
    ASSERT_EQ(::stat((dir + "/t").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1 + (1 << 20));
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 100);
    EXPECT_EQ(st.st_atim.tv_sec, before.st_atim.tv_sec);  // 0 left the access time alone
    // The mask 0222 covers the write bits of owner, group and others, so none of them may remain.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    // UTIME_OMIT in tv_nsec tells the system call to leave that timestamp unchanged, which is how
    // a FILETIME of 0 comes to mean "do not set".
    EXPECT_EQ(FileTimeToTimespec(0).tv_nsec, UTIME_OMIT);
    // This is 11644473600 seconds times 10000000 ticks, the distance from 1601 to 1970, so it
    // lands on Unix second 0.
    EXPECT_EQ(FileTimeToTimespec(116444736000000000ULL).tv_sec, 0);
}

TEST(FileOutput, AnonymousScratchLeavesNoName) {
    const std::string dir = test::ScratchDir("out");
    OutputFolder folder;
    ASSERT_EQ(folder.Open(dir), 0);
    {
        OutputFile scratch;
        ASSERT_EQ(folder.CreateAnonymousFile(scratch), 0);
        ASSERT_TRUE(scratch.Write("hello", 5));
        // Writing left the position at 5, the end of the data; without rewinding, the read would
        // return nothing.
        ASSERT_TRUE(scratch.Rewind());
        char back[8] = {};
        // Eight bytes are requested but five exist, so the count is 5 and the zeroed rest of the
        // buffer terminates the string for the next check.
        EXPECT_EQ(scratch.Read(back, sizeof back), 5);
        EXPECT_STREQ(back, "hello");
    }
    EXPECT_TRUE(fs::is_empty(dir));
}

// A file is renamed or removed by name only while the name is still that file, and a rename never replaces
// what is there.
TEST(FileOutput, RenameAndRemoveOnlyTheVeryFileAndNeverOverAnother) {
    const std::string dir = test::ScratchDir("out");
    OutputFolder folder;
    ASSERT_EQ(folder.Open(dir), 0);
    OutputFile file;
    ASSERT_EQ(folder.CreateNewFile("a", file), 0);
    ASSERT_TRUE(file.Write("part", 4));
    // The identity has to be taken while the file is open, as it is no longer known after Close.
    // This copy stands for the file in the calls below.
    const FileIdentity made = file.Identity();
    ASSERT_TRUE(made.known);
    file.Close();
    EXPECT_FALSE(file.Identity().known);
    {
        OutputFile other;
        ASSERT_EQ(folder.CreateNewFile("taken", other), 0);
        ASSERT_TRUE(other.Write("mine", 4));
    }
    // "a" is still the recorded file, so the occupied target name alone stops this rename.
    EXPECT_EQ(folder.RenameIfSame("a", "taken", made), kWinErrorFileExists);
    EXPECT_EQ(test::ReadFileBytes(dir + "/taken"), "mine");
    EXPECT_EQ(folder.RenameIfSame("taken", "b", made), kWinErrorFileNotFound) << "another file under that name";
    EXPECT_EQ(folder.RenameIfSame("a", "x/y", made), kWinErrorInvalidName);
    EXPECT_EQ(folder.RenameIfSame("a", "a.incomplete", made), 0);
    EXPECT_EQ(test::ReadFileBytes(dir + "/a.incomplete"), "part");
    EXPECT_FALSE(fs::exists(dir + "/a"));
    // Renaming did not change the identity, so it still matches "a.incomplete" below but not
    // "taken". A default FileIdentity matches nothing, even where the name exists.
    EXPECT_FALSE(folder.RemoveIfSame("taken", made));
    EXPECT_FALSE(folder.RemoveIfSame("a.incomplete", FileIdentity{}));
    EXPECT_TRUE(folder.RemoveIfSame("a.incomplete", made));
    EXPECT_EQ(fs::directory_iterator(dir)->path().filename(), "taken");
}

TEST(FileOutput, FolderPathsAndFreeSpace) {
    const std::string dir = test::ScratchDir("out");
    EXPECT_TRUE(CreateDirectoryPath(dir + "/a/b/c"));
    EXPECT_TRUE(fs::is_directory(dir + "/a/b/c"));
    test::WriteFileBytes(dir + "/file", "x");
    // A regular file in the middle of the path cannot serve as a folder, so creation fails.
    EXPECT_FALSE(CreateDirectoryPath(dir + "/file/sub"));
    uint64_t free = 0;
    ASSERT_TRUE(GetFreeBytesForUser(dir, free));
    EXPECT_GT(free, 0u);
    EXPECT_FALSE(GetFreeBytesForUser(dir + "/missing", free));
}

}  // namespace
