// velta-probe recover end to end on NTFS volumes filled and partly deleted through ntfs-3g: every file back
// byte for byte with its times, under one dated folder; and a file of several GiB on a sparse volume.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/FixtureCache.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using velta::test::RunShell;

namespace {

struct ManifestRow {
    std::string state;
    uint64_t size = 0;
    std::string path;
    std::string sha256;
    int64_t atimeNs = 0;
    int64_t mtimeNs = 0;
};

// Rows of make-ntfs-recovery-volume.sh's and make-ntfs-large-file.sh's manifests.
std::vector<ManifestRow> NtfsManifest(const std::string& path) {
    std::vector<ManifestRow> rows;
    for (const std::vector<std::string>& f : velta::test::ReadManifest(path)) {
        if (f.size() != 6) {
            ADD_FAILURE() << "manifest row of " << f.size() << " fields in " << path;
            continue;
        }
        rows.push_back({f[0], std::stoull(f[1]), f[2], f[3], std::stoll(f[4]), std::stoll(f[5])});
    }
    return rows;
}

// The one dated folder a run made under out.
std::string DatedFolder(const std::string& out) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(out)) found.push_back(e.path().filename().string());
    EXPECT_EQ(found.size(), 1u);
    if (found.empty()) return {};
    EXPECT_TRUE(std::regex_match(found[0], std::regex("Recovered data [0-9]{4}(-[0-9]{1,2}){5}"))) << found[0];
    return out + "/" + found[0];
}

std::string Recover(const std::string& image, const std::string& out, const std::string& options, int* status) {
    std::string printed;
    *status = RunShell("'" + velta::test::ProbePath() + "' recover '" + image + "' '" + out + "' " + options +
                           " 2>/dev/null",
                       &printed);
    return printed;
}

class NtfsRecovery : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string why;
        const std::string cluster = GetParam();
        m_image = velta::test::CachedFixture("make-ntfs-recovery-volume.sh", cluster,
                                             "ntfs-recovery-" + cluster + ".img", why);
        if (m_image.empty()) GTEST_SKIP() << why;
        m_rows = NtfsManifest(m_image + ".manifest");
        ASSERT_FALSE(m_rows.empty());
    }

    // Compares every row of the state with what the run wrote; times are read before the bytes, which may
    // move the access time.
    void ExpectRecovered(const std::string& folder, const std::string& state) {
        size_t checked = 0;
        for (const ManifestRow& r : m_rows) {
            // The volume tree does not list files of no data yet; the writer's own tests cover them.
            if (r.state != state || r.size == 0) continue;
            const std::string path = folder + "/" + r.path;
            struct stat st{};
            ASSERT_EQ(::stat(path.c_str(), &st), 0) << r.path;
            EXPECT_EQ(st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, r.mtimeNs) << r.path;
            EXPECT_EQ(st.st_atim.tv_sec * 1000000000LL + st.st_atim.tv_nsec, r.atimeNs) << r.path;
            EXPECT_EQ(static_cast<uint64_t>(st.st_size), r.size) << r.path;
            EXPECT_EQ(velta::test::Sha256File(path), r.sha256) << r.path;
            ++checked;
        }
        EXPECT_GT(checked, 4u);
    }

    std::string m_image;
    std::vector<ManifestRow> m_rows;
};

TEST_P(NtfsRecovery, DeletedFilesComeBackWithTheirFolders) {
    const std::string out = velta::test::ScratchDir("out");
    int status = -1;
    const std::string printed = Recover(m_image, out, "--deleted", &status);
    EXPECT_EQ(status, 0) << printed;
    const std::string folder = DatedFolder(out);
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(printed.find("Files are saved in " + folder), std::string::npos) << printed;
    ExpectRecovered(folder, "D");
    // Nothing live came along: every file written is one the manifest lists as deleted.
    std::map<std::string, std::string> states;
    for (const ManifestRow& r : m_rows) states[r.path] = r.state;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.is_directory()) continue;
        const std::string rel = fs::relative(e.path(), folder).string();
        EXPECT_TRUE(states[rel] == "D" || states[rel] == "R") << rel;
    }
}

TEST_P(NtfsRecovery, LiveFilesComeBackByteForByte) {
    const std::string out = velta::test::ScratchDir("out");
    int status = -1;
    const std::string printed = Recover(m_image, out, "", &status);
    EXPECT_EQ(status, 0) << printed;
    EXPECT_TRUE(std::regex_search(printed, std::regex("^([0-9]+) File are to be recovered, recovered \\1\n")))
        << printed;
    const std::string folder = DatedFolder(out);
    ASSERT_FALSE(folder.empty());
    ExpectRecovered(folder, "-");
}

TEST_P(NtfsRecovery, PathGlobsPickFiles) {
    const std::string out = velta::test::ScratchDir("out");
    int status = -1;
    const std::string printed = Recover(m_image, out, "--path 'packed/*' --path top.txt", &status);
    EXPECT_EQ(status, 0) << printed;
    const std::string folder = DatedFolder(out);
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_directory()) files.push_back(fs::relative(e.path(), folder).string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"packed/gone.txt", "packed/mixed.bin", "packed/random.bin",
                                               "packed/small.txt", "packed/text.txt", "packed/two-units.txt",
                                               "top.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Clusters, NtfsRecovery, ::testing::Values("512", "4096", "65536"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("Cluster") + info.param;
                         });

TEST(NtfsRecoveryProbe, DamagedSourceAndBadArguments) {
    const std::string dir = velta::test::ScratchDir("bad");
    velta::test::WriteFileBytes(dir + "/zeros.img", std::string(1 << 20, '\0'));
    int status = -1;
    Recover(dir + "/zeros.img", dir + "/out", "", &status);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(fs::exists(dir + "/out"));
    EXPECT_EQ(RunShell("'" + velta::test::ProbePath() + "' recover only-one-argument 2>/dev/null"), 2);
}

// A file of several GiB whose data lies on both sides of 4 GiB, on a sparse volume image. Only the data regions
// of the copy are read (holes are zeros by definition): every byte outside the pieces must be zero.
TEST(NtfsRecoveryProbe, FileOfSeveralGiBComesBackExactly) {
    std::string why;
    const std::string image = velta::test::CachedFixture("make-ntfs-large-file.sh", "", "ntfs-large-file.img", why);
    if (image.empty()) GTEST_SKIP() << why;
    const std::vector<ManifestRow> rows = NtfsManifest(image + ".manifest");
    ASSERT_EQ(rows.size(), 1u);
    std::vector<std::pair<uint64_t, uint64_t>> pieces;
    std::ifstream list(image + ".pieces");
    for (uint64_t offset, length; list >> offset >> length;) pieces.emplace_back(offset, length);
    const std::string pieceBytes = velta::test::ReadFileBytes(image + ".data");
    ASSERT_EQ(pieces.size(), 3u);

    const std::string out = velta::test::ScratchDir("out");
    int status = -1;
    Recover(image, out, "", &status);
    ASSERT_EQ(status, 0);
    const std::string file = DatedFolder(out) + "/" + rows[0].path;
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(static_cast<uint64_t>(st.st_size), rows[0].size);
    EXPECT_EQ(st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, rows[0].mtimeNs);

    // The expected byte at a position: a piece's byte, or zero.
    auto expected = [&](uint64_t position) -> char {
        uint64_t base = 0;
        for (const auto& [offset, length] : pieces) {
            if (position >= offset && position < offset + length) return pieceBytes[base + position - offset];
            base += length;
        }
        return '\0';
    };
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    uint64_t dataBytes = 0;
    std::vector<char> buffer(1 << 20);
    for (off_t at = 0;;) {
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0) break;
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        ASSERT_GT(hole, data);
        for (off_t p = data; p < hole;) {
            const ssize_t n = ::pread(fd, buffer.data(), std::min<off_t>(buffer.size(), hole - p), p);
            ASSERT_GT(n, 0);
            for (ssize_t i = 0; i < n; ++i) {
                ASSERT_EQ(buffer[i], expected(static_cast<uint64_t>(p + i))) << "at byte " << p + i;
            }
            p += n;
        }
        dataBytes += static_cast<uint64_t>(hole - data);
        at = hole;
    }
    ::close(fd);
    // The pieces were read, and the holes stayed holes.
    EXPECT_GE(dataBytes, pieceBytes.size());
    EXPECT_LT(dataBytes, uint64_t{64} << 20);
}

}  // namespace
