// Whether a folder for the program's own files lies on the source a job reads: the windows and the probe ask here.
#pragma once

#include <string>

#include "storage/device/DeviceListItem.h"

// The recovery's same-drive rule, asked of a folder of the program's own (one that exists).
bool OwnFolderLiesOnSource(const std::string& folder, const DeviceListItem& source);

// The same for a source named by its path (a block device or an image file), as the probe names one.
bool OwnFolderLiesOnSourcePath(const std::string& folder, const std::string& sourcePath);
