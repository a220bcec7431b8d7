// CFileHandle's modes and line writes, the scoped timer and zero-byte allocations.
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/DebugSink.h"
#include "storage/util/CElapsedTimeTrace.h"
#include "storage/util/CFileHandle.h"
#include "storage/util/ListHelpers.h"
#include "support/TestSupport.h"

using velta::test::ReadFileBytes;
using velta::test::ScratchDir;
using velta::test::WriteFileBytes;

// Checks small storage helpers through what they leave behind: bytes on disk, text sent to the
// debug sink, or a count of destructor runs. The file tests write to scratch folders and read the
// bytes back by path, while the timer tests swap in a process-wide sink, and in one case a tick
// source, and reset them before returning. In the mode test one handle is reopened from step to
// step, so the order of its calls matters.
TEST(CFileHandle, ModeTable) {
    const std::string dir = ScratchDir("file-handle");
    const std::string missing = dir + "/missing.txt";
    const std::string existing = dir + "/existing.txt";
    WriteFileBytes(existing, "old contents");
    CFileHandle f;
    EXPECT_FALSE(f.Open(kFileOpenRead, missing.c_str()));
    EXPECT_FALSE(f.Open(kFileOpenWrite, missing.c_str()));
    EXPECT_FALSE(f.Open(kFileOpenReadWrite, missing.c_str()));
    EXPECT_TRUE(f.Open(kFileOpenRead, existing.c_str()));
    EXPECT_FALSE(f.Write(3, "abc"));  // read-only
    // This has to precede kFileCreateAlways, which empties the same file and would leave no old
    // contents to find.
    EXPECT_TRUE(f.Open(kFileOpenAlways, existing.c_str()));
    EXPECT_EQ(ReadFileBytes(existing), "old contents");
    EXPECT_TRUE(f.Open(kFileCreateAlways, existing.c_str()));
    EXPECT_EQ(ReadFileBytes(existing), "");
    // The same path failed under the three modes tried first, so success here shows that this mode
    // creates the file.
    EXPECT_TRUE(f.Open(kFileOpenAlways, missing.c_str()));
    EXPECT_TRUE(f.IsOpen());
    // An unknown mode closes what was open and fails.
    EXPECT_FALSE(f.Open(5, existing.c_str()));
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.Write(1, "x"));
    EXPECT_TRUE(f.Close());
}

TEST(CFileHandle, WriteLineAddsCrLfOnlyWhereMissing) {
    const std::string path = ScratchDir("write-line") + "/lines.txt";
    CFileHandle f;
    ASSERT_TRUE(f.Open(kFileCreateAlways, path.c_str()));
    EXPECT_TRUE(f.WriteLine(5, "one\r\n"));
    // A lone LF does not count as a line ending: CR LF is still added, giving "two\n\r\n". The
    // zero-length call after it adds nothing, not even an empty line.
    EXPECT_TRUE(f.WriteLine(4, "two\n"));
    EXPECT_TRUE(f.WriteLine(0, "ignored"));
    EXPECT_TRUE(f.WriteLine(5, "three"));
    f.Close();
    EXPECT_EQ(ReadFileBytes(path), "one\r\ntwo\n\r\nthree\r\n");
}

namespace {

uint32_t g_fakeTick = 0;
uint32_t FakeTick() { return g_fakeTick; }

}  // namespace

TEST(CElapsedTimeTrace, ReportsAtScopeExitWithWrappingMilliseconds) {
    std::string captured;
    velta::SetDebugSink([&](const char* text) { captured += text; });
    velta::SetTickSource(FakeTick);
    g_fakeTick = 0xFFFFFF00u;
    {
        CElapsedTimeTrace timer("CCollectFloppyDiskDevice::CollectFloppyDiskDevice");
        // The tick wraps to 978, and the unsigned 32-bit difference 978 - 0xFFFFFF00 is still
        // 1234.
        g_fakeTick = 0xFFFFFF00u + 1234;  // wraps past 2^32
    }
    velta::SetTickSource(nullptr);
    // The sink's lambda holds captured by reference, so it must be replaced before that string
    // goes out of scope.
    velta::SetDebugSink(nullptr);
    EXPECT_EQ(captured, "CCollectFloppyDiskDevice::CollectFloppyDiskDevice dwElapsedTime 1234 \n");
}

TEST(CElapsedTimeTrace, ReportsWhenAnExceptionLeavesTheBlock) {
    std::string captured;
    velta::SetDebugSink([&](const char* text) { captured += text; });
    try {
        CElapsedTimeTrace timer("sort");
        throw 1;
    } catch (int) {
    }
    velta::SetDebugSink(nullptr);
    // Only the prefix is compared, because no fake tick is set here and the elapsed number can
    // vary.
    EXPECT_EQ(captured.rfind("sort dwElapsedTime ", 0), 0u);
}

TEST(ListHelpers, FreeAndDeleteEmptyTheLists) {
    // The null entry checks that a list with gaps is accepted.
    std::vector<int*> plain = {static_cast<int*>(std::malloc(4)), nullptr, static_cast<int*>(std::malloc(8))};
    FreeListItems(plain);
    EXPECT_TRUE(plain.empty());

    struct Counted {
        explicit Counted(int& n) : count(n) {}
        virtual ~Counted() { ++count; }
        int& count;
    };
    // Declared before the objects, since each destructor writes to it through a reference.
    int destroyed = 0;
    std::vector<Counted*> owned = {new Counted(destroyed), new Counted(destroyed)};
    DeleteOwnedListObjects(owned);
    EXPECT_TRUE(owned.empty());
    EXPECT_EQ(destroyed, 2);
}
