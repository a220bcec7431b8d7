// Reads TIFF fields through the window, one value per read, so no array or directory is copied in one piece.
#include "TiffFields.h"

#include "AnalyserTools.h"
#include "SectorWindowReader.h"
#include "engine/model/FileSignatures.h"
#include "platform/ByteReader.h"

// Decodes TIFF headers, directory entries and array values in the byte order the header names, and
// uses them to recognise and measure camera raw files. IdentifyTiffRawHeader checks a sector's
// header and leaves the size at 0; MeasureTiffRawFile checks the header again through a window
// reader and lets a format's walk find the end. Reads that the window cannot serve come back as
// nullopt, so callers must test each value.
std::optional<bool> TiffIsBigEndian(std::span<const uint8_t> header) {
    if (BytesMatchExactly(header, 0, std::string_view("II\x2A\x00", 4))) return false;
    if (BytesMatchExactly(header, 0, std::string_view("MM\x00\x2A", 4))) return true;
    return std::nullopt;
}

std::optional<bool> TiffHeaderWithFirstIfd(std::span<const uint8_t> header, uint32_t ifd0) {
    const std::optional<bool> bigEndian = TiffIsBigEndian(header);
    // Both header fields must be present before the offset at byte 4 is read.
    if (!bigEndian || header.size() < kTiffHeaderBytes) return std::nullopt;
    velta::ByteReader r(header);
    const uint32_t first = *bigEndian ? r.be32(kTiffFirstIfdOffset) : r.le32(kTiffFirstIfdOffset);
    if (first != ifd0) return std::nullopt;
    return bigEndian;
}

uint32_t TiffTypeSize(uint16_t type) {
    switch (type) {
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 1;
    }
}

std::optional<uint16_t> TiffFields::U16(uint64_t offset) {
    std::optional<velta::ByteReader> at = m_reader.GetAt(offset);
    if (!at) return std::nullopt;
    return m_bigEndian ? at->be16(0) : at->le16(0);
}

std::optional<uint32_t> TiffFields::U32(uint64_t offset) {
    std::optional<velta::ByteReader> at = m_reader.GetAt(offset);
    if (!at) return std::nullopt;
    return m_bigEndian ? at->be32(0) : at->le32(0);
}

// An entry may begin at the window's last byte, 524287, and still be read whole, because the
// buffer holds one sector more than the window.
std::optional<TiffEntry> TiffFields::Entry(uint64_t offset) {
    std::optional<velta::ByteReader> at = m_reader.GetAt(offset);
    if (!at) return std::nullopt;
    TiffEntry e;
    e.tag = m_bigEndian ? at->be16(0) : at->le16(0);
    e.type = m_bigEndian ? at->be16(2) : at->le16(2);
    e.count = m_bigEndian ? at->be32(4) : at->le32(4);
    e.value = m_bigEndian ? at->be32(8) : at->le32(8);
    // A big-endian SHORT 5 is stored as 00 05 00 00, which reads as 0x00050000 in 32 bits, so the
    // first two bytes are also read alone.
    e.shortValue = m_bigEndian ? at->be16(8) : at->le16(8);
    // Two SHORTs take 4 bytes and lie in the entry itself; three take 6, so the field holds their
    // offset.
    e.valueAt = e.valueBytes() <= 4 ? offset + 8 : e.value;
    return e;
}

std::optional<uint32_t> TiffFields::ArrayValue(uint16_t type, uint64_t offset, uint32_t index) {
    if (type == kTiffTypeShort || type == kTiffTypeSShort) return U16(offset + uint64_t{index} * 2);
    return U32(offset + uint64_t{index} * 4);
}

bool TiffFields::Holds(uint64_t offset, std::string_view text) {
    // GetSpan leaves out the zero fill that GetAt includes, so text is compared only with bytes
    // the device delivered.
    const std::span<const uint8_t> at = m_reader.GetSpan(offset);
    return BytesMatchExactly(at, 0, text);
}

bool IdentifyTiffRawHeader(SectorBytes sector, uint32_t ifd0, int typeCode, CRawFileInfo& hit) {
    if (!TiffHeaderWithFirstIfd(sector, ifd0)) return false;
    hit.typeCode = typeCode;
    hit.size = 0;
    return true;
}

bool MeasureTiffRawFile(CRawFileInfo& hit, IStorageDevice* device, uint32_t ifd0,
                        uint64_t (*walk)(SectorWindowReader& reader, bool bigEndian)) {
    // Offset 0 is the hit's first byte, the point from which TIFF offsets count.
    SectorWindowReader reader(device, hit.startSector);
    std::optional<velta::ByteReader> head = reader.GetAt(0);
    if (!head) return false;
    const std::optional<bool> bigEndian = TiffHeaderWithFirstIfd(head->span(), ifd0);
    if (!bigEndian) return false;
    const uint64_t length = walk(reader, *bigEndian);
    if (length > MaxRawFileBytes() || !WindowHoldsLength(reader, length)) return false;
    // Written only after the checks pass, so a false return leaves the hit's size unchanged.
    hit.size = length;
    return true;
}
