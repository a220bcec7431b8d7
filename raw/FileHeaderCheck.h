// Whether the first sector of a deleted file's data still begins the way a file of its type begins.
#pragma once

#include <cstdint>

// sector: the 512 bytes at the file's first data sector; context: the caller's, unused by every test.
// Types without a test (and 0, custom types, unknown codes) pass without looking at the sector.
bool CheckFileHeaderByType(const uint8_t* sector, const void* context, uint16_t typeCode, uint64_t fileSize);
// True exactly for the type codes that have a test, so callers can skip reading the sector for the others.
bool HasHeaderCheck(uint16_t typeCode);
