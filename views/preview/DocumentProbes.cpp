// The document probes: the RTF frame check and the compound-document streams, read through a read-only file.
#include "views/preview/DocumentProbes.h"

#include <cstdint>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/ReadOnlyFile.h"
#include "views/preview/CompoundFile.h"

namespace velta::views {
namespace {

// Judges a file by its bytes alone, opening it afresh for each question. The RTF check reads the
// first four bytes and then the tail, while both compound checks go through ReadEntries, which
// lends the directory parser a callback over the open file. A file that cannot be opened, measured
// or read as far as needed answers false.
constexpr size_t kRtfTailBytes = 512;
constexpr size_t kRtfMinimumBytes = 5;

bool ReadEntries(const std::string& path, std::vector<CompoundRootEntry>& entries) {
    ReadOnlyFile file;
    uint64_t size = 0;
    if (!file.Open(path) || !file.SizeBytes(size)) return false;
    const CompoundFileRead read = [&file](uint64_t offset, void* out, size_t length) {
        // A short read counts as failure, because the callback must deliver all length bytes or
        // answer false.
        return file.ReadAt(out, length, offset) == static_cast<int64_t>(length);
    };
    auto found = ReadCompoundRootEntries(read, size);
    if (!found) return false;
    entries = std::move(*found);
    return true;
}

}  // namespace

bool IsRtfFile(const std::string& path) {
    ReadOnlyFile file;
    uint64_t size = 0;
    if (!file.Open(path) || !file.SizeBytes(size) || size < kRtfMinimumBytes) return false;
    char head[4];
    if (file.ReadAt(head, sizeof head, 0) != static_cast<int64_t>(sizeof head)) return false;
    if (!EqualsIgnoringAsciiCase(std::string_view(head, sizeof head), "{\\rt")) return false;
    // A 100-byte file is read whole from offset 0, a 2000-byte file gives its last 512 bytes from
    // offset 1488.
    const size_t tail = static_cast<size_t>(size < kRtfTailBytes ? size : kRtfTailBytes);
    std::vector<uint8_t> bytes(tail);
    if (file.ReadAt(bytes.data(), tail, size - tail) != static_cast<int64_t>(tail)) return false;
    for (size_t i = tail; i-- > 0;) {
        const uint8_t b = bytes[i];
        if (b == 0 || b == '\n' || b == '\r') continue;
        return b == '}';
    }
    return false;
}

bool IsOfficeCompoundFile(const std::string& path) {
    std::vector<CompoundRootEntry> entries;
    return ReadEntries(path, entries) && HasRootStream(entries, {"WordDocument", "Book", "WorkBook"});
}

bool IsCompoundFile(const std::string& path) {
    std::vector<CompoundRootEntry> entries;
    return ReadEntries(path, entries);
}

}  // namespace velta::views
