// The plain file read shared by the volume and raw-image devices: all sectors or failure, no bound check.
#pragma once

#include <cstdint>

#include "platform/ReadOnlyFile.h"

bool ReadFileSectors(const velta::ReadOnlyFile& file, void* buffer, uint64_t firstSector, uint64_t sectorCount);
