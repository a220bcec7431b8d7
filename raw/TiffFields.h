// TIFF headers and image file directories, read through the analysers' window in the byte order the header names.
// The TIFF, NEF and CR2 analysers share them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "raw/IRawFileAnalyser.h"

class SectorWindowReader;

inline constexpr size_t kTiffHeaderBytes = 8;
inline constexpr size_t kTiffFirstIfdOffset = 4;
inline constexpr size_t kTiffEntryBytes = 12;
// More entries than this in one directory is damage.
inline constexpr uint16_t kTiffMaxEntries = 512;

inline constexpr uint16_t kTiffTagNewSubfileType = 254, kTiffTagBitsPerSample = 258, kTiffTagMake = 271,
                          kTiffTagModel = 272, kTiffTagStripOffsets = 273, kTiffTagStripByteCounts = 279,
                          kTiffTagTileOffsets = 324, kTiffTagTileByteCounts = 325, kTiffTagSubIfds = 330,
                          kTiffTagJpegOffset = 513, kTiffTagJpegLength = 514, kTiffTagExifIfd = 34665,
                          kTiffTagGpsIfd = 34853, kTiffTagInteropIfd = 40965;
inline constexpr uint16_t kTiffTypeShort = 3, kTiffTypeLong = 4, kTiffTypeSShort = 8, kTiffTypeSLong = 9,
                          kTiffTypeFloat = 11, kTiffTypeIfd = 13;

// The byte order of a TIFF header ("II" 2A 00 little-endian, "MM" 00 2A big-endian); none for any other start.
std::optional<bool> TiffIsBigEndian(std::span<const uint8_t> header);
// The byte order of a TIFF header whose first directory lies exactly at ifd0.
std::optional<bool> TiffHeaderWithFirstIfd(std::span<const uint8_t> header, uint32_t ifd0);

// Bytes of one value of a field type (TIFF 6.0; an unknown type counts 1).
uint32_t TiffTypeSize(uint16_t type);

struct TiffEntry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    uint32_t value = 0;       // the value field as a 32-bit value (an offset when the values do not fit)
    uint16_t shortValue = 0;  // its first two bytes as a 16-bit value (where a SHORT stands)
    uint64_t valueAt = 0;     // where the values lie: the value field itself when they fit, else the offset
    uint64_t valueBytes() const { return uint64_t{count} * TiffTypeSize(type); }
    // The single value of a SHORT or LONG field.
    uint32_t inlineNumber() const { return type == kTiffTypeShort || type == kTiffTypeSShort ? shortValue : value; }
};

// Fields at byte offsets from the hit's first byte; none where the window cannot give the bytes.
class TiffFields {
public:
    TiffFields(SectorWindowReader& reader, bool bigEndian) : m_reader(reader), m_bigEndian(bigEndian) {}

    std::optional<uint16_t> U16(uint64_t offset);
    std::optional<uint32_t> U32(uint64_t offset);
    std::optional<TiffEntry> Entry(uint64_t offset);
    // The entry count of the directory at ifd; none when it cannot be read or is beyond kTiffMaxEntries.
    std::optional<uint16_t> EntryCount(uint64_t ifd) {
        const std::optional<uint16_t> n = U16(ifd);
        if (!n || *n > kTiffMaxEntries) return std::nullopt;
        return n;
    }
    // Entry index of the directory at ifd.
    std::optional<TiffEntry> Entry(uint64_t ifd, uint32_t index) { return Entry(ifd + 2 + uint64_t{index} * kTiffEntryBytes); }
    // Value number index of a SHORT or LONG array at offset (LONG for any other type).
    std::optional<uint32_t> ArrayValue(uint16_t type, uint64_t offset, uint32_t index);
    // Value number index of an entry's SHORT or LONG values, inline or not.
    std::optional<uint32_t> Value(const TiffEntry& e, uint32_t index) { return ArrayValue(e.type, e.valueAt, index); }
    bool Holds(uint64_t offset, std::string_view text);

private:
    SectorWindowReader& m_reader;
    bool m_bigEndian;
};

// Camera raw formats in a TIFF whose first directory lies at ifd0 (NEF, CR2): the header alone is the hit, with no
// size; the length comes from walk, which reads the directories in the header's byte order and gives the file's
// end (0: not this format, or damaged). The length is kept only within the largest carved file and the window.
bool IdentifyTiffRawHeader(SectorBytes sector, uint32_t ifd0, int typeCode, CRawFileInfo& hit);
bool MeasureTiffRawFile(CRawFileInfo& hit, IStorageDevice* device, uint32_t ifd0,
                        uint64_t (*walk)(SectorWindowReader& reader, bool bigEndian));
