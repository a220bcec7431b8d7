// Sample files for the carving tests, built once per build folder by the fixture script, and small byte helpers.
#pragma once

#include <string>

namespace velta::test {

// The folder of samples from make-carving-samples.sh (with the large ones when large); empty when ImageMagick
// is missing. Safe when several test processes ask at once.
std::string CarvingSamplesDir(bool large = false);

// The bytes of one sample; empty when it was not built (ffmpeg missing).
std::string CarvingSample(const std::string& name, bool large = false);

}  // namespace velta::test
