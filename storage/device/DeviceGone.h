// How far a device that stopped answering was read, as the user is told it.
#pragma once

#include <cstdint>

#include "IStorageDevice.h"

// Whole megabytes (1,048,576 bytes) before sector: how far a device that went away at that sector was read.
inline uint64_t MegabytesBeforeSector(uint64_t sector) { return sector / (1048576 / kSectorSize); }
