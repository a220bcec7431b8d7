// The rights start-up asks for: reading the machine's whole disks, or, when VELTA_DISK_IMAGES names the disks,
// reading just those image files, so work on copies needs no administrator.
#pragma once

#include <optional>
#include <string>

#include "platform/SystemInfo.h"

// Whether every disk image the setting names can be opened for reading; nothing when it names no disk image
// (floppy items alone name no disk).
std::optional<bool> DiskImagesReadable(const std::string& setting);

// The start-up decision: the images of diskImages when it names some, else the system's own rights check.
bool HasStartupRights(velta::ISystemInfo& system, const char* diskImages);
