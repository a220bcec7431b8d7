// Whether the first sector of a deleted file's data still begins the way a file of its type begins.
#include "FileHeaderCheck.h"

#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>

#include "FileSignatures.h"
#include "RawFileType.h"
#include "platform/AsciiCase.h"
#include "platform/ByteReader.h"

namespace {

// Compares the opening bytes of a sector, and for some types the file size, with what the type
// code calls for. CheckFileHeaderByType first asks HasHeaderCheck whether the type has a test at
// all, and a type without one passes. Both go through the same switch in Run, so a case added
// there is picked up by both without a separate list of types.
constexpr size_t kSectorBytes = 512;
constexpr uint8_t kCompoundFile[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kRarSignature[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr uint8_t kZip[4] = {0x50, 0x4B, 0x03, 0x04};
constexpr uint8_t kTsSync = 0x47;

using velta::BytesMatchIgnoringAsciiCase;

// The length is passed along because patterns may hold zero bytes, which would end a C string
// early.
bool Bytes(SectorBytes s, size_t at, const void* pattern, size_t n) {
    return BytesMatchExactly(s, at, std::string_view(static_cast<const char*>(pattern), n));
}

bool Text(SectorBytes s, size_t at, std::string_view t) { return BytesMatchExactly(s, at, t); }

bool AnyNoCase(SectorBytes s, size_t at, std::initializer_list<std::string_view> texts) {
    return BytesMatchAnyIgnoringAsciiCase(s, at, std::span<const std::string_view>(texts.begin(), texts.size()));
}

bool CompoundFile(SectorBytes s) { return Bytes(s, 0, kCompoundFile, 8); }

// Icons and cursors differ in the byte at offset 2 and are accepted for each other's type. Offset
// 9 is the reserved byte of the first directory entry, which starts at offset 6.
bool Icon(SectorBytes s, velta::ByteReader& r) {
    static constexpr uint8_t kIco[4] = {0, 0, 1, 0}, kCur[4] = {0, 0, 2, 0};
    const uint16_t images = r.le16(4);
    return (Bytes(s, 0, kIco, 4) || Bytes(s, 0, kCur, 4)) && images >= 1 && images <= 32768 && s[9] == 0;
}

// Sets has to false only in the default case; the result is then true and says nothing about the
// sector.
bool Run(SectorBytes s, uint16_t type, uint64_t fileSize, bool& has) {
    velta::ByteReader r(s);
    has = true;
    switch (type) {
    case kRawType3ds: {
        const uint32_t length = r.le32(2);
        // The main chunk's length must be the file's exact size. The 3D3D chunk is expected at
        // offset 16, after the 6-byte main header and a 10-byte chunk, and may not be longer than
        // the whole.
        return r.le16(0) == 0x4D4D && r.le16(16) == 0x3D3D && length != 0 && fileSize < (uint64_t{1} << 32) &&
               length == fileSize && length >= r.le32(18);
    }
    case kRawType3gp: return Is3gpStart(s);
    case kRawTypeAdp: case kRawTypeMax: case kRawTypeMpp: case kRawTypeOle: case kRawTypePpt: case kRawTypePub:
    case kRawTypeQpw: case kRawTypeVsd: case kRawTypeXls:
        // The signature belongs to the container these formats share, so an XLS file passes for a
        // PPT as well.
        return CompoundFile(s);
    case kRawTypeAni:
        return Text(s, 0, "RIFF") && BytesMatchIgnoringAsciiCase(s, 8, "ACON") && AnyNoCase(s, 12, {"LIST", "anih"});
    case kRawTypeAi: case kRawTypePdf: return IsPdfStart(s);
    case kRawTypeAif: return Text(s, 0, "FORM") && Text(s, 8, "AIFFCOMM");
    case kRawTypeApe: return Text(s, 0, "MAC ");
    case kRawTypeAsf: case kRawTypeWmv: return Bytes(s, 0, kAsfHeaderObject, sizeof kAsfHeaderObject);
    case kRawTypeAvi:
        return Text(s, 0, "RIFF") && BytesMatchIgnoringAsciiCase(s, 8, "AVI ") && BytesMatchIgnoringAsciiCase(s, 12, "LIST");
    case kRawTypeBmp:
        // The size in the header must equal the file's: a bitmap of 1078 bytes has to hold 36 04
        // 00 00 at offset 2.
        return Text(s, 0, "BM") && r.le16(6) == 0 && r.le16(8) == 0 && fileSize < (uint64_t{1} << 32) &&
               r.le32(2) == fileSize;
    case kRawTypeCdr: return Text(s, 0, "RIFF") || Bytes(s, 0, kZip, 4);
    case kRawTypeCmx:
        return Text(s, 0, "RIFF") && Text(s, 8, "CMX1") && Text(s, 20, "{Corel Binary Meta File}");
    case kRawTypeCr2: {
        // The TIFF header in both byte orders, with the first directory at offset 16. NEF below
        // differs just in having it at 8, so neither passes for the other.
        static constexpr uint8_t kMm[8] = {0x4D, 0x4D, 0, 0x2A, 0, 0, 0, 0x10},
                                 kIi[8] = {0x49, 0x49, 0x2A, 0, 0x10, 0, 0, 0};
        return Bytes(s, 0, kMm, 8) || Bytes(s, 0, kIi, 8);
    }
    case kRawTypeCur: case kRawTypeIco: return Icon(s, r);
    case kRawTypeDoc: {
        static constexpr uint8_t kWord1[4] = {0xDB, 0xA5, 0x2D, 0x00}, kWord2[4] = {0x94, 0xA6, 0x2E, 0x00};
        return Bytes(s, 0, kWord1, 4) || Bytes(s, 0, kWord2, 4) || CompoundFile(s);
    }
    case kRawTypeDocx: case kRawTypePptx: case kRawTypeXlsx: case kRawTypeZip: return Bytes(s, 0, kZip, 4);
    case kRawTypeFlac: return Text(s, 0, "fLaC");
    case kRawTypeFlv: return Text(s, 0, "FLV");
    case kRawTypeGif: return Text(s, 0, "GIF87a") || Text(s, 0, "GIF89a");
    case kRawTypeGz: {
        static constexpr uint8_t kGzip[3] = {0x1F, 0x8B, 0x08};
        return Bytes(s, 0, kGzip, 3);
    }
    case kRawTypeHtm: case kRawTypeHtml: return IsHtmlStart(s);
    case kRawTypeJpg: return IsJpegStart(s);
    case kRawTypeMkv: return IsMkvStart(s);
    case kRawTypeMov: return IsQuickTimeHeader(s);
    case kRawTypeMp3: return Text(s, 0, "ID3");
    case kRawTypeMp4: return IsMp4Start(s);
    case kRawTypeM2ts: case kRawTypeMts:
        // The first sync byte follows a 4-byte prefix. The second is sought 188, 192 or 204 bytes
        // on, the possible packet spacings, since a single 0x47 could be chance.
        return s[4] == kTsSync && (s[192] == kTsSync || s[196] == kTsSync || s[208] == kTsSync);
    case kRawTypeNef: {
        static constexpr uint8_t kMm[8] = {0x4D, 0x4D, 0, 0x2A, 0, 0, 0, 0x08},
                                 kIi[8] = {0x49, 0x49, 0x2A, 0, 0x08, 0, 0, 0};
        return Bytes(s, 0, kMm, 8) || Bytes(s, 0, kIi, 8);
    }
    case kRawTypeOne: return IsOneNoteStart(s);
    case kRawTypePng: return Bytes(s, 0, kPngSignature, 8);
    case kRawTypePsd: return Text(s, 0, "8BPS");
    case kRawTypeRar: return Bytes(s, 0, kRarSignature, 7);
    case kRawTypeRm: case kRawTypeRmvb: return Text(s, 0, ".RMF");
    case kRawTypeShw: case kRawTypeWpd: case kRawTypeWpg: {
        static constexpr uint8_t kWpc[4] = {0xFF, 0x57, 0x50, 0x43};
        // Newer files of these types may sit in a compound file, so its signature counts as well
        // as the WPC one.
        return Bytes(s, 0, kWpc, 4) || CompoundFile(s);
    }
    case kRawTypeWav:
        return Text(s, 0, "RIFF") && BytesMatchIgnoringAsciiCase(s, 8, "WAVE") && BytesMatchIgnoringAsciiCase(s, 12, "fmt ");
    default: has = false; return true;
    }
}

}  // namespace

bool CheckFileHeaderByType(const uint8_t* sector, const void* /*context*/, uint16_t typeCode, uint64_t fileSize) {
    // Asked before the null test, so a missing sector fails only the types that have a test.
    if (!HasHeaderCheck(typeCode)) return true;
    if (sector == nullptr) return false;
    bool has = false;
    return Run(SectorBytes(sector, kSectorBytes), typeCode, fileSize, has);
}

// Runs the switch on a sector of zeros and ignores its verdict; what counts is whether a case
// other than the default was reached. Cases must therefore cope with a zero sector and a file size
// of 0.
bool HasHeaderCheck(uint16_t typeCode) {
    static const uint8_t kZeros[kSectorBytes] = {};
    bool has = false;
    Run(kZeros, typeCode, 0, has);
    return has;
}
