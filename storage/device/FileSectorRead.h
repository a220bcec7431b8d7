// The plain file read shared by the volume and raw-image devices: all sectors or failure, no bound check.
#pragma once

#include <cstdint>

#include "CUnreadableSectors.h"
#include "platform/ReadOnlyFile.h"

// kPastEnd when the file ends before the last sector, kFailed when the device fails the read, kGone when it is no
// longer there.
RawSectorRead ReadFileSectors(const velta::ReadOnlyFile& file, void* buffer, uint64_t firstSector, uint64_t sectorCount);
