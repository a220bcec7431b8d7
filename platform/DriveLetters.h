// Drive letters in place of the Windows ones: a letter names the device path of a volume.
#pragma once

#include <string>

namespace velta {

// The device path behind a letter (either case), or empty. "A" and "B" are the floppy drives
// (/dev/fd0 and /dev/fd1, or the images named by VELTA_FLOPPY_IMAGES).
std::string DevicePathOfLetter(char letter);

// The enumeration assigns letters from "C" on; an empty path removes one.
void SetDevicePathOfLetter(char letter, const std::string& path);

}  // namespace velta
