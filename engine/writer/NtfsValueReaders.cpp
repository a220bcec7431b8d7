// The writer's view of the NTFS value readers: each answer checked against its bound, as a result.
#include "NtfsValueReaders.h"

#include <cstddef>
#include <utility>

#include "engine/ntfs/SmallFileReader.h"

namespace {

// The readers cannot tell a failed read from a record without the value: either way there is nothing to copy.
velta::Result<std::vector<uint8_t>> Bounded(bool read, std::vector<uint8_t>& buffer, uint64_t length,
                                            uint64_t minimum, uint64_t maximum) {
    if (!read || length < minimum || length > maximum || length > buffer.size()) return velta::ParseError::Corrupt;
    buffer.resize(static_cast<size_t>(length));
    return std::move(buffer);
}

}  // namespace

velta::Result<std::vector<uint8_t>> ReadResidentValue(IStorageDevice* device, CFileNode* node) {
    std::vector<uint8_t> buffer;
    uint64_t length = 0;
    const bool read = ReadSmallFileData(device, node, length, buffer);
    return Bounded(read, buffer, length, 0, kResidentValueMax);
}

velta::Result<std::vector<uint8_t>> ReadEfsStreamValue(IStorageDevice* device, CFileNode* node) {
    std::vector<uint8_t> buffer;
    uint64_t length = 0;
    const bool read = ReadEfsStream(buffer, node, device, length);
    return Bounded(read, buffer, length, 1, kEfsStreamMax);
}
