// The rights start-up asks for: reading the machine's whole disks, or, when VELTA_DISK_IMAGES names the disks,
// reading just those image files, so work on copies needs no administrator.
#pragma once

#include <optional>
#include <string>

#include "platform/SystemInfo.h"

// Whether every disk image the setting names can be opened for reading; nothing when it names no disk image
// (floppy items alone name no disk).
std::optional<bool> DiskImagesReadable(const std::string& setting);

// The start-up refusal when a named disk image cannot be read: which image and why (it does not exist, no
// permission to read it, not a file or disk); empty when each one can be read or none is named.
std::string DiskImageRefusal(const std::string& setting);

// The start-up decision: the images of diskImages when it names some, else the system's own rights check.
bool HasStartupRights(velta::ISystemInfo& system, const char* diskImages);
