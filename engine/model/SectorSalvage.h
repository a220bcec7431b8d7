// Reads sectors so that one that cannot be read loses only itself: a failed read is read again one sector at a time.
#pragma once

#include <cstdint>
#include <vector>

class IStorageDevice;

// Fills buffer with count sectors from first. When the whole read fails, each sector is read alone; those that
// still fail are zeros and, when unreadable is given, marked there (one flag a sector, from first). Returns how many
// could not be read. A device that delivers the whole read is asked once, as before.
uint64_t ReadSectorsKeepingReadable(IStorageDevice* device, void* buffer, uint64_t first, uint64_t count,
                                    std::vector<bool>* unreadable = nullptr);
