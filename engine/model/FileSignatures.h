// How the files of the carved types begin. The analysers' Identify and the header check of a deleted file's first
// sector ask the same tests, so the carver and the file-system trees never disagree about a format's start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "platform/AsciiCase.h"

// The 512 bytes of one sector.
using SectorBytes = std::span<const uint8_t, 512>;

// bytes hold text at offset exactly (false when it does not fit).
inline bool BytesMatchExactly(std::span<const uint8_t> bytes, size_t offset, std::string_view text) {
    if (offset > bytes.size() || text.size() > bytes.size() - offset) return false;
    return text.empty() || std::memcmp(bytes.data() + offset, text.data(), text.size()) == 0;
}

// bytes hold one of texts at offset, ASCII case ignored.
inline bool BytesMatchAnyIgnoringAsciiCase(std::span<const uint8_t> bytes, size_t offset,
                                           std::span<const std::string_view> texts) {
    for (std::string_view text : texts) {
        if (velta::BytesMatchIgnoringAsciiCase(bytes, offset, text)) return true;
    }
    return false;
}

// ISO base media (QuickTime, MP4, 3GPP): an atom is a 32-bit big-endian size, then a four-letter type.
inline constexpr size_t kIsoAtomTypeOffset = 4;
inline constexpr std::string_view kIsoTopLevelAtoms[] = {"ftyp", "mdat", "moov", "free", "moof", "mfra",
                                                         "skip", "wide", "pnot", "junk", "pict", "uuid"};
// QuickTime and 3GPP movies are walked over every top-level type; MP4 streams only over the five that follow the
// file type in the list, the ones the MP4 format itself defines.
inline constexpr std::span<const std::string_view> kQuickTimeTopLevelAtoms(kIsoTopLevelAtoms);
inline constexpr std::span<const std::string_view> kMp4TopLevelAtoms = kQuickTimeTopLevelAtoms.subspan(1, 5);
// The file-type atom with its major brand, compared over eight bytes from the atom type on.
inline constexpr std::string_view kMp4Brands[] = {"ftypisom", "ftypmp42", "ftypM4V "};
inline constexpr std::string_view k3gpBrands[] = {"ftyp3g2a", "ftyp3gp4", "ftyp3gp5"};

inline bool IsMp4Start(SectorBytes sector) {
    return BytesMatchAnyIgnoringAsciiCase(sector, kIsoAtomTypeOffset, kMp4Brands);
}

inline bool Is3gpStart(SectorBytes sector) {
    return BytesMatchAnyIgnoringAsciiCase(sector, kIsoAtomTypeOffset, k3gpBrands);
}

// QuickTime writes an 8-byte "wide" atom ahead of the media data, room to grow the mdat header to 64 bits.
inline constexpr uint8_t kQuickTimeWideAtom[8] = {0, 0, 0, 8, 'w', 'i', 'd', 'e'};
inline constexpr size_t kAtomAfterWideTypeOffset = sizeof kQuickTimeWideAtom + kIsoAtomTypeOffset;

// Where a QuickTime movie is carved from: a movie or media-data atom, or the QuickTime file type, exact case; or
// the wide atom when one of the two atoms follows it at once (files without a file-type atom).
inline bool IsMovStart(SectorBytes sector) {
    if (std::memcmp(sector.data(), kQuickTimeWideAtom, sizeof kQuickTimeWideAtom) == 0) {
        return BytesMatchExactly(sector, kAtomAfterWideTypeOffset, "mdat") ||
               BytesMatchExactly(sector, kAtomAfterWideTypeOffset, "moov");
    }
    return BytesMatchExactly(sector, kIsoAtomTypeOffset, "moov") ||
           BytesMatchExactly(sector, kIsoAtomTypeOffset, "mdat") ||
           BytesMatchExactly(sector, kIsoAtomTypeOffset, "ftypqt");
}

// A deleted file's first sector still starts a QuickTime movie: the QuickTime file type, or any top-level atom
// but a file type (whose brand would then be another format's), in any case.
inline bool IsQuickTimeHeader(SectorBytes sector) {
    return BytesMatchExactly(sector, kIsoAtomTypeOffset, "ftypqt") ||
           BytesMatchAnyIgnoringAsciiCase(sector, kIsoAtomTypeOffset, kQuickTimeTopLevelAtoms.subspan(1));
}

// JPEG: the start-of-image marker and the marker of the first segment.
inline constexpr uint8_t kJpegStartOfImage[3] = {0xFF, 0xD8, 0xFF};
inline constexpr size_t kJpegFirstMarkerOffset = 3;
// The identifier of a JFIF (APP0) or Exif (APP1) segment.
inline constexpr size_t kJpegIdentifierOffset = 6;
// Writers open with any application segment (JFIF, Exif, an ICC profile, Adobe, IPTC...) or a comment, and bare
// streams with a table, the restart interval or the frame itself.
inline constexpr uint8_t kJpegFirstApp = 0xE0, kJpegLastApp = 0xEF, kJpegComment = 0xFE;
inline constexpr uint8_t kJpegQuantisationTable = 0xDB, kJpegHuffmanTable = 0xC4, kJpegRestartInterval = 0xDD;
// The frame markers C0 to CF hold three that start no frame: DHT, the reserved JPG extension and DAC.
inline constexpr uint8_t kJpegFirstFrame = 0xC0, kJpegLastFrame = 0xCF, kJpegExtension = 0xC8,
                         kJpegArithmeticConditioning = 0xCC;

inline bool IsJpegFrameMarker(uint8_t marker) {
    return marker >= kJpegFirstFrame && marker <= kJpegLastFrame && marker != kJpegHuffmanTable &&
           marker != kJpegExtension && marker != kJpegArithmeticConditioning;
}

// The start of image followed by a marker that may open a stream; the segments themselves are left to the walk.
inline bool IsJpegStart(SectorBytes sector) {
    if (std::memcmp(sector.data(), kJpegStartOfImage, sizeof kJpegStartOfImage) != 0) return false;
    const uint8_t marker = sector[kJpegFirstMarkerOffset];
    return (marker >= kJpegFirstApp && marker <= kJpegLastApp) || marker == kJpegComment ||
           marker == kJpegQuantisationTable || marker == kJpegHuffmanTable || marker == kJpegRestartInterval ||
           IsJpegFrameMarker(marker);
}

// PDF (and Illustrator files, which are PDF inside): the version comment.
inline bool IsPdfStart(SectorBytes sector) { return BytesMatchExactly(sector, 0, "%PDF-"); }

// HTML in an 8-bit encoding: the root tag or the document type first, in any case; or, after a comment or another
// declaration, the root tag anywhere in the sector.
inline constexpr size_t kHtmlRootTagLastOffset = 504;
inline bool IsHtmlStart(SectorBytes sector) {
    if (velta::BytesMatchIgnoringAsciiCase(sector, 0, "<HTML>") ||
        velta::BytesMatchIgnoringAsciiCase(sector, 0, "<!DOCTYPE HTML")) {
        return true;
    }
    if (!BytesMatchExactly(sector, 0, "<!")) return false;
    for (size_t at = 0; at <= kHtmlRootTagLastOffset; ++at) {
        if (velta::BytesMatchIgnoringAsciiCase(sector, at, "<HTML>")) return true;
    }
    return false;
}

// OneNote sections: the file-type GUID.
inline constexpr uint8_t kOneNoteGuid[16] = {0xE4, 0x52, 0x5C, 0x7B, 0x8C, 0xD8, 0xA7, 0x4D,
                                             0xAE, 0xB1, 0x53, 0x78, 0xD0, 0x29, 0x96, 0xD3};
inline bool IsOneNoteStart(SectorBytes sector) {
    return std::memcmp(sector.data(), kOneNoteGuid, sizeof kOneNoteGuid) == 0;
}
// ASF (WMV, WMA): the GUID of the Header Object, as stored.
inline constexpr uint8_t kAsfHeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

// Matroska: the EBML magic, and the DocType element "matroska" (one-byte size 8) wholly inside the sector.
inline constexpr uint8_t kEbmlMagic[4] = {0x1A, 0x45, 0xDF, 0xA3};
inline constexpr uint8_t kMatroskaDocType[11] = {0x42, 0x82, 0x88, 'm', 'a', 't', 'r', 'o', 's', 'k', 'a'};
inline constexpr size_t kMatroskaDocTypeFirst = 4, kMatroskaDocTypeLast = 501;

inline bool IsMkvStart(SectorBytes sector) {
    if (std::memcmp(sector.data(), kEbmlMagic, sizeof kEbmlMagic) != 0) return false;
    const std::string_view docType(reinterpret_cast<const char*>(kMatroskaDocType), sizeof kMatroskaDocType);
    for (size_t at = kMatroskaDocTypeFirst; at <= kMatroskaDocTypeLast; ++at) {
        if (BytesMatchExactly(sector, at, docType)) return true;
    }
    return false;
}
