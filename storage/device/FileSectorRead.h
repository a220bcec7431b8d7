// The plain file read shared by the volume and raw-image devices: all sectors or failure, no bound check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CUnreadableSectors.h"
#include "platform/ReadOnlyFile.h"

// kPastEnd when the file ends before the last sector, kFailed when the device fails the read, kGone when it is no
// longer there.
RawSectorRead ReadFileSectors(const velta::ReadOnlyFile& file, void* buffer, uint64_t firstSector, uint64_t sectorCount);

// A read of the file's sectors through its record, for a device of totalSectors sectors: sectors past the end are
// zeros, named in unreadable, and fail the read without asking the device.
bool ReadRecordedFileSectors(const velta::ReadOnlyFile& file, CUnreadableSectors& record, uint64_t totalSectors,
                             void* buffer, uint64_t firstSector, uint64_t sectorCount,
                             std::vector<SectorRun>& unreadable);

// Opens path for reads of sectors with a new record: nothing found unreadable before says anything of what is there
// now (another card may be in the reader), and a failed read is salvaged in the device's own logical blocks.
bool OpenForSectorReads(velta::ReadOnlyFile& file, CUnreadableSectors& record, const std::string& path);
