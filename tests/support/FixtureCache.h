// Disk images built once per build folder by a fixture script and shared by every test that reads them.
#pragma once

#include <string>

namespace velta::test {

// Builds WORK/fixtures/name (a file or a folder) with `script name-path args` unless it exists; concurrent callers
// wait on one lock.
// Rebuilt when the script's text or the arguments change. Returns the path, or an empty string with the reason in
// why: the script exits 77 when root or FUSE is missing (the caller skips); any other failure is a test failure.
std::string CachedFixture(const std::string& script, const std::string& args, const std::string& name,
                          std::string& why);

}  // namespace velta::test
