// The temporary files the outside viewer reads: one private file a caller, in a private folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "views/preview/CTempPathNameSignle.h"

namespace {

TEST(TempPathNameSignle, EachCallerGetsItsOwnPrivateFile) {
    CTempPathNameSignle& holder = *CTempPathNameSignle::GetInstance();
    const std::string a = holder.NewTempFileName();
    const std::string b = holder.NewTempFileName();
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(a.substr(a.size() - 4), ".doc");
    EXPECT_NE(a.find("/~@!"), std::string::npos);
    struct stat st{};
    ASSERT_EQ(::lstat(a.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(a.substr(0, a.rfind('/')).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // One caller deleting its file leaves the other's.
    holder.DeleteTempFile(a);
    EXPECT_NE(::access(a.c_str(), F_OK), 0);
    EXPECT_EQ(::access(b.c_str(), F_OK), 0);
    holder.DeleteTempFile("/etc/passwd");
    EXPECT_EQ(::access("/etc/passwd", F_OK), 0) << "only its own files";
    holder.DeleteTempFiles();
    EXPECT_NE(::access(b.c_str(), F_OK), 0);
    EXPECT_TRUE(holder.Outstanding().empty());
}

}  // namespace
