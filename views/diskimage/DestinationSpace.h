// Where a disk image goes: the folder of a path, the free megabytes of its volume and the probe that the folder
// takes a new file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Everything up to and including the last "/" (empty when there is none).
std::string FolderPartOf(const std::string& path);

// The volume's free bytes (all of them, not only those an ordinary user may take) in MiB; 0 when the folder cannot
// be looked at. An empty folder is the current one.
uint64_t FreeMegabytesOf(const std::string& folder);
// Tests answer the free space instead of the file system; an empty function restores it.
void SetFreeSpaceProviderForTests(std::function<uint64_t(const std::string& folder)> provider);

// The name beside the image that the probe creates and removes again.
std::string ProbePathFor(const std::string& imagePath);
// True when a new file can be created beside the image and 512 bytes written to it. The probe file is created
// exclusively and never through a link, so nothing that already exists there is opened or written.
bool ProbeWritable(const std::string& imagePath);
