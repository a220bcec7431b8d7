// Values small enough to live inside a file's FILE record: resident data and the encryption stream.
#pragma once

#include <cstdint>
#include <vector>

class CFileNode;
class IStorageDevice;

// The unnamed resident $DATA of a file node, at most 4096 bytes; false for anything else.
bool ReadSmallFileData(IStorageDevice* device, CFileNode* node, uint64_t& length, std::vector<uint8_t>& buffer);
// The $LOGGED_UTILITY_STREAM of an encrypted file, at most 64 KiB.
bool ReadEfsStream(std::vector<uint8_t>& buffer, CFileNode* node, IStorageDevice* device, uint64_t& length);
