// The two NTFS reads the writer needs beyond a file's runs: a resident value and the $EFS stream.
#pragma once

#include <cstdint>
#include <vector>

class CFileNode;
class IStorageDevice;

inline constexpr uint32_t kResidentValueMax = 4096;
inline constexpr uint32_t kEfsStreamMax = 65536;

struct NtfsValueReaders {
    // Up to 4096 bytes of the file's resident unnamed data into buffer.
    bool (*readSmallFileData)(IStorageDevice* device, CFileNode* node, uint64_t& length,
                              std::vector<uint8_t>& buffer) = nullptr;
    // Up to 65536 bytes of the file's $LOGGED_UTILITY_STREAM into buffer.
    bool (*readEfsStream)(std::vector<uint8_t>& buffer, CFileNode* node, IStorageDevice* device,
                          uint64_t& length) = nullptr;
};

// The readers in use; tests put their own in, nullptr puts the volume readers back.
const NtfsValueReaders& GetNtfsValueReaders();
void SetNtfsValueReaders(const NtfsValueReaders* readers);
