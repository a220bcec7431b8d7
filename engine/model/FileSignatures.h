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
// QuickTime's top-level types first, then the other file-level boxes of the ISO base media format.
inline constexpr std::string_view kIsoTopLevelAtoms[] = {"ftyp", "mdat", "moov", "free", "moof", "mfra", "skip",
                                                         "wide", "pnot", "junk", "pict", "uuid", "pdin", "meta",
                                                         "styp", "sidx", "ssix", "prft", "emsg"};
inline constexpr size_t kQuickTimeTopLevelAtomCount = 12;
// QuickTime movies are walked over QuickTime's own types; MP4 and 3GPP files over every file-level box but the
// file type, which only ever opens a file: one after the first atom is the next file on a card, not a part of this.
inline constexpr std::span<const std::string_view> kQuickTimeTopLevelAtoms =
    std::span<const std::string_view>(kIsoTopLevelAtoms).first(kQuickTimeTopLevelAtomCount);
inline constexpr std::span<const std::string_view> kIsoFileLevelAtoms =
    std::span<const std::string_view>(kIsoTopLevelAtoms).subspan(1);

// The file-type atom: size, "ftyp" (any case), the major brand, a minor version and compatible brands of four
// bytes each. Its size bounds keep a stray "ftyp" in other data from starting a movie.
inline constexpr size_t kIsoMajorBrandOffset = 8, kIsoBrandBytes = 4;
inline constexpr uint32_t kFileTypeAtomSmallest = 16, kFileTypeAtomLargest = 256;
inline constexpr uint8_t kBrandFirstChar = ' ', kBrandLastChar = '~';  // printable ASCII
// Still pictures (HEIF, AVIF and their kin, Canon's CR3 raw) share the file type atom but are no movie.
inline constexpr std::string_view kStillPictureBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm",
                                                           "hevs", "mif1", "mif2", "msf1", "avif", "avis", "avci",
                                                           "avcs", "jpeg", "jpgs", "vvic", "vvis", "crx "};

enum class IsoBrand { None, Mp4, ThreeGpp, QuickTime, StillPicture };

// What a sector opening with a file-type atom of a sane size and a printable major brand holds: 3GPP for the
// brands "3gp*" and "3g2*", QuickTime for "qt  ", a still picture, or else MP4 (each maker and profile brands its
// own); brands compared ignoring case.
inline IsoBrand FileTypeBrand(SectorBytes sector) {
    if (!velta::BytesMatchIgnoringAsciiCase(sector, kIsoAtomTypeOffset, "ftyp")) return IsoBrand::None;
    const uint32_t size = uint32_t{sector[0]} << 24 | uint32_t{sector[1]} << 16 | uint32_t{sector[2]} << 8 | sector[3];
    if (size < kFileTypeAtomSmallest || size > kFileTypeAtomLargest || size % 4 != 0) return IsoBrand::None;
    for (size_t i = kIsoMajorBrandOffset; i < kIsoMajorBrandOffset + kIsoBrandBytes; ++i) {
        if (sector[i] < kBrandFirstChar || sector[i] > kBrandLastChar) return IsoBrand::None;
    }
    const std::string_view brand(reinterpret_cast<const char*>(sector.data()) + kIsoMajorBrandOffset, kIsoBrandBytes);
    if (velta::StartsWithIgnoringAsciiCase(brand, "3gp") || velta::StartsWithIgnoringAsciiCase(brand, "3g2")) {
        return IsoBrand::ThreeGpp;
    }
    if (velta::EqualsIgnoringAsciiCase(brand, "qt  ")) return IsoBrand::QuickTime;
    for (std::string_view still : kStillPictureBrands) {
        if (velta::EqualsIgnoringAsciiCase(brand, still)) return IsoBrand::StillPicture;
    }
    return IsoBrand::Mp4;
}

inline bool IsMp4Start(SectorBytes sector) { return FileTypeBrand(sector) == IsoBrand::Mp4; }
inline bool Is3gpStart(SectorBytes sector) { return FileTypeBrand(sector) == IsoBrand::ThreeGpp; }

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
