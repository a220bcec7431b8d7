// Sample files for the carving tests, built once per build folder by the fixture script.
#pragma once

#include <string>

namespace velta::test {

// The folder of samples from make-carving-samples.sh (with the large ones when large), rebuilt when the script
// changes; empty, with the test failed, when a tool is missing or the script fails.
std::string CarvingSamplesDir(bool large = false);

// The bytes of one sample; empty, with the test failed, when it was not built.
std::string CarvingSample(const std::string& name, bool large = false);

}  // namespace velta::test
