// A bounded reader of compound-document files: the header, the sector allocation table and the root storage's
// own entries (never those of a sub-storage).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velta::views {

// Reads length bytes at byteOffset into out; false when they are not all there.
using CompoundFileRead = std::function<bool(uint64_t byteOffset, void* out, size_t length)>;

struct CompoundRootEntry {
    std::string name;  // UTF-8
    int type = 0;      // 1 storage, 2 stream
};

// The entries directly below the root storage, or nothing when the bytes are no compound document
// (bad signature or sector size, a chain that loops or leaves the file, a damaged root). fileBytes is the size
// of what read can reach.
std::optional<std::vector<CompoundRootEntry>> ReadCompoundRootEntries(const CompoundFileRead& read, uint64_t fileBytes);

// The same over bytes in memory.
std::optional<std::vector<CompoundRootEntry>> ReadCompoundRootEntries(const uint8_t* data, size_t size);

// True when a root-level stream has one of the names (compared without regard to ASCII case, as storages do).
bool HasRootStream(const std::vector<CompoundRootEntry>& entries, const std::vector<std::string>& names);

}  // namespace velta::views
