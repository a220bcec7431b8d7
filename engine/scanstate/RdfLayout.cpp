// Checks a ".rdf" file block by block, reading it read-only and decoding every block under the reader's rules.
#include "RdfLayout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "CRSData.h"
#include "ScanStateSections.h"
#include "platform/ByteReader.h"
#include "platform/ReadOnlyFile.h"
#include "storage/codec/ICompressor.h"

namespace {

// Validates the container by reading the fixed header and then giving WalkRdfSections two
// callbacks: one reads bytes at an offset, the other decodes a section's blocks and appends its
// summary. Payload bytes pass through PayloadWindow, which refills a buffer of at most 1 MiB.
// Header and block failures put their reason in the error string. The section checks work on the
// summary alone, so a scan has to fill it first.
constexpr size_t kWindowBytes = 1 << 20;

// A 64-bit offset has at most 20 digits, so the short phrases passed here fit the buffer; snprintf
// would cut a longer one.
std::string At(const char* what, uint64_t offset) {
    char text[96];
    std::snprintf(text, sizeof text, "%s at offset %llu", what, static_cast<unsigned long long>(offset));
    return text;
}

// Sequential reads of one section's payload through a window, so a large section is never held whole.
class PayloadWindow {
public:
    // The buffer is never larger than the payload, so a small section costs little memory. The
    // file is held by reference and must outlive the window.
    PayloadWindow(const velta::ReadOnlyFile& file, uint64_t start, uint64_t length)
        : m_file(file), m_next(start), m_left(length), m_bytes(std::min<uint64_t>(kWindowBytes, length)) {}

    // At least n bytes from the current position, or false when the payload or the file ends first.
    bool Ensure(size_t n) {
        if (m_fill - m_at >= n) return true;
        // Unread bytes move to the front so that a block cut by the buffer's edge becomes
        // contiguous. Pointers taken from Here() before this call no longer point at the same
        // data.
        std::memmove(m_bytes.data(), m_bytes.data() + m_at, m_fill - m_at);
        m_fill -= m_at;
        m_at = 0;
        // Capping the read at the bytes left in the payload keeps the window from running into the
        // next section.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(m_bytes.size() - m_fill, m_left));
        if (want > 0) {
            const int64_t got = m_file.ReadAt(m_bytes.data() + m_fill, want, m_next);
            if (got != static_cast<int64_t>(want)) return false;
            m_fill += want;
            m_next += want;
            m_left -= want;
        }
        return m_fill - m_at >= n;
    }
    const uint8_t* Here() const { return m_bytes.data() + m_at; }
    // Does no check of its own: the caller must have had Ensure(n) succeed, or the position passes
    // the filled part.
    void Skip(size_t n) { m_at += n; }
    bool AtEnd() const { return m_at == m_fill && m_left == 0; }
    // Counts buffered and still unread bytes together, so the value does not depend on how the
    // window was refilled.
    uint64_t Remaining() const { return (m_fill - m_at) + m_left; }

private:
    const velta::ReadOnlyFile& m_file;
    uint64_t m_next;
    uint64_t m_left;
    std::vector<uint8_t> m_bytes;
    size_t m_fill = 0;
    size_t m_at = 0;
};

}  // namespace

std::string FormatRdfGuid(const RdfGuid& id) {
    velta::ByteReader r(id.bytes, sizeof id.bytes);
    char text[40];
    // The first three groups are read as little-endian numbers, so the stored bytes EA F4 B3 1C
    // print as 1CB3F4EA. The text takes 38 characters and a terminator.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", r.le32(0), r.le16(4), r.le16(6), id.bytes[8],
                  id.bytes[9], id.bytes[10], id.bytes[11], id.bytes[12], id.bytes[13], id.bytes[14], id.bytes[15]);
    return text;
}

bool ScanRdfLayout(const std::string& path, RdfFileSummary& out, std::string& error, bool anyKind) {
    out = RdfFileSummary{};
    velta::ReadOnlyFile file;
    uint64_t size = 0;
    if (!file.Open(path) || !file.SizeBytes(size)) {
        error = "cannot open " + path;
        return false;
    }
    uint8_t raw[kRdfHeaderSize];
    if (size < kRdfHeaderSize || file.ReadAt(raw, kRdfHeaderSize, 0) != static_cast<int64_t>(kRdfHeaderSize)) {
        error = "header is shorter than 124 bytes";
        return false;
    }
    out.header = DecodeRdfHeader(raw);
    if (!(out.header.fileGuid == kRdfFileGuid)) {
        error = "not a scan-state file (wrong signature)";
        return false;
    }
    // Kinds 1 to 4 pass, 0 and 5 do not, unless the caller asked for any kind.
    if (!anyKind && (out.header.stateKind < 1 || out.header.stateKind > kRdfMaxStateKind)) {
        error = "state kind " + std::to_string(out.header.stateKind) + " is out of range";
        return false;
    }
    // A length of exactly 100 fills the description field and is accepted; 101 would reach past
    // it.
    if (out.header.descriptionLength > kRdfMaxDescription) {
        error = "description length " + std::to_string(out.header.descriptionLength) + " is out of range";
        return false;
    }
    std::unique_ptr<IDecompressor> inflater(CreateZlibDecompressor());
    uint8_t chunk[kRdfChunkSize];
    // Every block of a section decoded as the reader decodes it, through a window over its payload.
    const auto decodes = [&](const RdfSectionHead& head) {
        RdfSectionSummary s{};
        s.id = head.id;
        s.offset = head.offset;
        s.payloadBytes = head.payloadBytes;
        const uint64_t payloadStart = head.offset + kRdfSectionHeaderSize;
        PayloadWindow window(file, payloadStart, s.payloadBytes);
        while (!window.AtEnd()) {
            // Turns the bytes left into a file offset for messages: a payload of 500 bytes
            // starting at 160 gives 160 at first, and 260 once a block of 100 bytes is skipped.
            const uint64_t blockAt = payloadStart + s.payloadBytes - window.Remaining();
            // The smallest block is a two-byte header and one stored byte, so fewer than three
            // bytes left cannot be a block.
            if (!window.Ensure(2) || window.Remaining() < 3) {
                error = At("truncated block", blockAt);
                return false;
            }
            const uint16_t h = velta::ByteReader(window.Here(), 2).le16(0);
            // The length field holds the length less one: 0 means one stored byte, and an empty
            // block cannot be expressed.
            const uint32_t stored = (h & kRdfBlockLengthMask) + 1u;
            if (!window.Ensure(2 + stored)) {
                error = At("truncated block", blockAt);
                return false;
            }
            // Must be worked out before Skip, while the remaining count still includes this block;
            // it is true when the block ends exactly at the payload's end.
            const bool last = window.Remaining() == 2 + stored;
            uint32_t decoded = 0;
            // The null test comes first because the decompressor is dereferenced in the call.
            if (!inflater || !DecodeRdfBlock(h, window.Here() + 2, stored, last, *inflater, chunk, decoded)) {
                error = At("damaged block", blockAt);
                return false;
            }
            ((h & kRdfBlockCompressed) != 0 ? s.compressedBlocks : s.rawBlocks) += 1;
            window.Skip(2 + stored);
        }
        // A section is listed only after its last block decoded, so after a failure the summary
        // holds just the sections before the damaged one.
        out.sections.push_back(s);
        return true;
    };
    const auto readAt = [&file](void* to, size_t n, uint64_t at) { return file.ReadAt(to, n, at) == static_cast<int64_t>(n); };
    return WalkRdfSections(size, readAt, decodes, error) == 0;
}

std::vector<RdfGuid> RdfSectionsForKind(uint32_t kind) {
    switch (kind) {
    case 1: return {kControllerListSection, kRawHitSection, kPartitionInfoSection};
    case 2: return {kFileTreeSection};
    case 3: return {kDiskPartitionSection};
    case 4: return {kDiskPartitionSection, kControllerListSection, kRawHitSection, kPartitionInfoSection};
    // An unknown kind requires nothing, so HasRdfSectionsForKind answers true for it.
    default: return {};
    }
}

bool HasRdfSection(const RdfFileSummary& summary, const RdfGuid& id) {
    return std::any_of(summary.sections.begin(), summary.sections.end(), [&](const RdfSectionSummary& s) { return s.id == id; });
}

bool HasRdfSectionsForKind(const RdfFileSummary& summary, std::string& error) {
    for (const RdfGuid& id : RdfSectionsForKind(summary.header.stateKind)) {
        if (!HasRdfSection(summary, id)) {
            error = "a state of kind " + std::to_string(summary.header.stateKind) + " lacks section " + FormatRdfGuid(id);
            return false;
        }
    }
    return true;
}
