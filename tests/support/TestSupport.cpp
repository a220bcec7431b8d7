// Test helpers.
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velta::test {

// Gives the tests empty folders, shell commands, whole-file reads and writes, and sha256 digests.
// RunShell carries the tool checks and the digests: the command is pasted together as text and its
// standard output is cut up afterwards, so a path put between single quotes must hold none itself.
// Bytes in memory are hashed by way of a temporary file, and manifests are read whole before they
// are split. Nothing is kept between calls except what lies on disk, so a second ScratchDir call
// with the same name in one test empties the folder the first one returned.
std::string ScratchDir(const std::string& name) {
    // ctest runs every case as its own process in parallel: the case's name keeps their folders apart.
    std::string owner = "no-test";
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        owner = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : owner) {
            if (c == '/') c = '_';
        }
    }
    std::filesystem::path dir = std::filesystem::path(VELTA_TEST_WORK_DIR) / owner / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

bool HaveTool(const std::string& tool) { return RunShell("command -v " + tool + " >/dev/null 2>&1") == 0; }

::testing::AssertionResult ToolsInstalled(std::initializer_list<const char*> tools) {
    std::string missing;
    for (const char* tool : tools) {
        // Goes on after a miss, so one failure names them all, as in "jq, mformat".
        if (!HaveTool(tool)) missing += std::string(missing.empty() ? "" : ", ") + tool;
    }
    if (missing.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << missing << " not installed: scripts/install-deps installs it";
}

// Returns -1 when the shell can't be started, leaving out untouched, or when a signal ended it.
// Standard error is not captured unless the command itself redirects it.
int RunShell(const std::string& command, std::string* out) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    std::string text;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    // Only after the output is read to its end: closing the pipe earlier could kill a command
    // still writing and change its status.
    const int status = ::pclose(pipe);
    if (out != nullptr) *out = std::move(text);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that can't be opened reads as an empty string, the same as an empty file.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream closes on return, so a command run next sees all the bytes.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::vector<std::string>> ReadManifest(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(ReadFileBytes(path));
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        // An empty field between tabs is kept, one after a last tab is not: "a\t\tb" gives three
        // fields, "a\t" gives one.
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        rows.push_back(std::move(fields));
    }
    return rows;
}

std::string Sha256File(const std::string& path) {
    std::string out;
    // Read through standard input, so no file name can alter the start of the line: the digest is
    // its first 64 characters.
    if (RunShell("sha256sum < '" + path + "'", &out) != 0 || out.size() < 64) return {};
    return out.substr(0, 64);
}

std::string Sha256Bytes(const std::string& bytes) {
    std::string file = (std::filesystem::temp_directory_path() / "velta-sha-XXXXXX").string();
    // Creates the file and writes its unique name over the X's in place, so tests running in
    // parallel don't share one.
    const int fd = ::mkstemp(file.data());
    if (fd < 0) return {};
    ::close(fd);
    WriteFileBytes(file, bytes);
    std::string digest = Sha256File(file);
    std::filesystem::remove(file);
    return digest;
}

std::map<std::string, std::string> Sha256Tree(const std::string& dir) {
    std::string out;
    // Run from inside the folder so that the paths come out relative: "./a/b.txt" is keyed as
    // "a/b.txt".
    RunShell("cd '" + dir + "' && find . -type f -exec sha256sum {} +", &out);
    std::map<std::string, std::string> digests;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // "<64 hex>  ./relative/path"
        if (line.size() > 68 && line.compare(64, 4, "  ./") == 0) digests[line.substr(68)] = line.substr(0, 64);
    }
    return digests;
}

std::string ProbePath() { return std::string(VELTA_TEST_TOOLS_DIR) + "/velta-probe"; }

std::string SourcePath(const std::string& relative) { return std::string(VELTA_SOURCE_DIR) + "/" + relative; }

}  // namespace velta::test
