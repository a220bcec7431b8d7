// The two NTFS reads the writer needs beyond a file's runs: a resident value and the $EFS stream.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Result.h"

class CFileNode;
class IStorageDevice;

inline constexpr uint32_t kResidentValueMax = 4096;
inline constexpr uint32_t kEfsStreamMax = 65536;

// The value's bytes, or why there are none.
using NtfsValueRead = velta::Result<std::vector<uint8_t>> (*)(IStorageDevice* device, CFileNode* node);

// The file's resident unnamed data, at most 4096 bytes, read from its FILE record.
velta::Result<std::vector<uint8_t>> ReadResidentValue(IStorageDevice* device, CFileNode* node);
// The file's $LOGGED_UTILITY_STREAM, 1 to 65536 bytes.
velta::Result<std::vector<uint8_t>> ReadEfsStreamValue(IStorageDevice* device, CFileNode* node);

// Which readers a recovery uses: the volume's own unless a caller passes others; null: the value cannot be read.
struct NtfsValueReaders {
    NtfsValueRead residentValue = ReadResidentValue;
    NtfsValueRead efsStream = ReadEfsStreamValue;
};
