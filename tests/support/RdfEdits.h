// Hand edits of saved scan-state files, as a damaged disk or a repair by hand leaves them.
#pragma once

#include <string>

#include "ByteBuilders.h"
#include "engine/scanstate/IRSData.h"

namespace velta::test {

// The file with the last block of the section named id cut out and the section's length mended to match, so
// every block left still decodes; empty when there is no such section or it holds no block.
inline std::string CutLastBlockOfSection(const std::string& bytes, const RdfGuid& id) {
    for (size_t at = kRdfHeaderSize; at + kRdfSectionHeaderSize <= bytes.size();) {
        const size_t payload = at + kRdfSectionHeaderSize;
        const size_t end = payload + Le32At(bytes, at + 32);
        if (end > bytes.size()) return {};
        if (bytes.compare(at + 16, 16, reinterpret_cast<const char*>(id.bytes), 16) == 0) {
            size_t last = end;
            for (size_t p = payload; p + 2 < end; p += 2 + (Le16At(bytes, p) & 0x0FFFu) + 1u) last = p;
            if (last == end) return {};
            std::string cut = bytes.substr(0, last) + bytes.substr(end);
            PutLe32(cut, at + 32, static_cast<uint32_t>(last - payload));
            return cut;
        }
        at = end;
    }
    return {};
}

}  // namespace velta::test
