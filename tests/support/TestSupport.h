// Shared test helpers: scratch folders, external tools, files.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace velta::test {

// A fresh folder under the build tree for the running test case, removed and recreated on each call.
std::string ScratchDir(const std::string& name);

// True when the command is on PATH.
bool HaveTool(const std::string& tool);

// Success when every tool is on PATH; else a failure naming the missing ones. scripts/install-deps installs every
// tool a test needs, so a missing one fails the test (ASSERT_TRUE(ToolsInstalled({...}))) rather than skipping it.
::testing::AssertionResult ToolsInstalled(std::initializer_list<const char*> tools);

// Runs a shell command; returns its exit status and puts its standard output in out (when given).
int RunShell(const std::string& command, std::string* out = nullptr);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// A fixture script's manifest: one row a line, its fields separated by tabs (names may hold spaces).
std::vector<std::vector<std::string>> ReadManifest(const std::string& path);

// sha256 as lowercase hex: of a file, of bytes, and of every file under a folder by its path relative to it.
std::string Sha256File(const std::string& path);
std::string Sha256Bytes(const std::string& bytes);
std::map<std::string, std::string> Sha256Tree(const std::string& dir);

// The probe built beside the tests.
std::string ProbePath();

// A path inside the source tree (fixture scripts).
std::string SourcePath(const std::string& relative);

}  // namespace velta::test
