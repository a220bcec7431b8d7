// Keeps an image's files off what is being imaged: never the source file itself, never the source device.
#pragma once

#include <string>

// An empty text when the image at imagePath may be written; else why not, for the user.
std::string CheckImageDestination(const std::string& sourcePath, const std::string& imagePath);
