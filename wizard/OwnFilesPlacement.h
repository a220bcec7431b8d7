// Where the program's own files go while a job reads its source, and the one notice that tells the user so.
#pragma once

#include <string>

#include "storage/device/DeviceListItem.h"
#include "storage/device/DiskListItem.h"
#include "wizard/WizardCodes.h"

// Once the job's source is known: places the program's own files off that source and, when they go elsewhere or
// nowhere, says so once. Nothing for a program that never held them.
void PlaceOwnFilesForSource(const DeviceListItem& source);
void PlaceOwnFilesForSource(const DiskListItem& source);
void PlaceOwnFilesForSource(const SelectedDevice& source);
