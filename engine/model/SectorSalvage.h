// Reads sectors so that one that cannot be read loses only itself.
#pragma once

#include <cstdint>
#include <vector>

class IStorageDevice;

// Fills buffer with count sectors from first. Sectors the device could not read are zeros and, when unreadable is
// given, marked there (one flag a sector, from first). Returns how many could not be read.
uint64_t ReadSectorsKeepingReadable(IStorageDevice* device, void* buffer, uint64_t first, uint64_t count,
                                    std::vector<bool>* unreadable = nullptr);
