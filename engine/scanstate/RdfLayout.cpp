// Checks the layout of a ".rdf" file block by block, reading it read-only; nothing is inflated.
#include "RdfLayout.h"

#include <cstdio>
#include <cstring>

#include "CRSData.h"
#include "platform/ByteReader.h"
#include "platform/ReadOnlyFile.h"

namespace {

std::string At(const char* what, uint64_t offset) {
    char text[96];
    std::snprintf(text, sizeof text, "%s at offset %llu", what, static_cast<unsigned long long>(offset));
    return text;
}

}  // namespace

std::string FormatRdfGuid(const RdfGuid& id) {
    velta::ByteReader r(id.bytes, sizeof id.bytes);
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", r.le32(0), r.le16(4), r.le16(6), id.bytes[8],
                  id.bytes[9], id.bytes[10], id.bytes[11], id.bytes[12], id.bytes[13], id.bytes[14], id.bytes[15]);
    return text;
}

bool ScanRdfLayout(const std::string& path, RdfFileSummary& out, std::string& error) {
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
    if (out.header.stateKind < 1 || out.header.stateKind > kRdfMaxStateKind) {
        error = "state kind " + std::to_string(out.header.stateKind) + " is out of range";
        return false;
    }
    if (out.header.descriptionLength > kRdfMaxDescription) {
        error = "description length " + std::to_string(out.header.descriptionLength) + " is out of range";
        return false;
    }
    std::vector<uint8_t> payload;
    for (uint64_t at = kRdfHeaderSize; at < size;) {
        uint8_t head[kRdfSectionHeaderSize];
        if (size - at < kRdfSectionHeaderSize || file.ReadAt(head, sizeof head, at) != static_cast<int64_t>(sizeof head)) {
            error = At("truncated section header", at);
            return false;
        }
        if (std::memcmp(head, kRdfFileGuid.bytes, 16) != 0) {
            error = At("section header without the file signature", at);
            return false;
        }
        RdfSectionSummary s{};
        s.offset = at;
        std::memcpy(s.id.bytes, head + 16, 16);
        s.payloadBytes = velta::ByteReader(head, sizeof head).le32(32);
        if (s.payloadBytes > size - at - kRdfSectionHeaderSize) {
            error = At("section payload runs past the end of the file", at);
            return false;
        }
        payload.resize(s.payloadBytes);
        if (s.payloadBytes > 0 && file.ReadAt(payload.data(), s.payloadBytes, at + kRdfSectionHeaderSize) != static_cast<int64_t>(s.payloadBytes)) {
            error = At("cannot read the section", at);
            return false;
        }
        for (size_t p = 0; p < payload.size();) {
            if (payload.size() - p < 3) {
                error = At("truncated block", at + kRdfSectionHeaderSize + p);
                return false;
            }
            const uint16_t h = velta::ByteReader(payload.data() + p, 2).le16(0);
            const size_t stored = (h & kRdfBlockLengthMask) + 1u;
            if ((h & 0x7000) != 0 || stored > payload.size() - p - 2) {
                error = At("damaged block", at + kRdfSectionHeaderSize + p);
                return false;
            }
            ((h & kRdfBlockCompressed) != 0 ? s.compressedBlocks : s.rawBlocks) += 1;
            p += 2 + stored;
        }
        out.sections.push_back(s);
        at += kRdfSectionHeaderSize + s.payloadBytes;
    }
    return true;
}
