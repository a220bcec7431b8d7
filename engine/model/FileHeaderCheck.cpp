// Whether the first sector of a deleted file's data still begins the way a file of its type begins.
#include "FileHeaderCheck.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

#include "platform/ByteReader.h"

namespace {

constexpr size_t kSectorBytes = 512;
constexpr uint8_t kCompoundFile[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint8_t kAsfGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                  0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kOneGuid[16] = {0xE4, 0x52, 0x5C, 0x7B, 0x8C, 0xD8, 0xA7, 0x4D,
                                  0xAE, 0xB1, 0x53, 0x78, 0xD0, 0x29, 0x96, 0xD3};
constexpr uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kRarSignature[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr uint8_t kMkvMagic[4] = {0x1A, 0x45, 0xDF, 0xA3};
constexpr uint8_t kMkvDocType[11] = {0x42, 0x82, 0x88, 'm', 'a', 't', 'r', 'o', 's', 'k', 'a'};
constexpr uint8_t kZip[4] = {0x50, 0x4B, 0x03, 0x04};
constexpr size_t kHtmlScanLast = 504;
constexpr size_t kMkvScanFirst = 4;
constexpr size_t kMkvScanLast = 501;
constexpr uint8_t kTsSync = 0x47;

enum : uint16_t {
    k3ds = 1, k3gp = 2, kAdp = 3, kAni = 4, kAi = 5, kAif = 6, kApe = 7, kAsf = 8, kAvi = 10, kBmp = 11, kCdr = 13,
    kCmx = 16, kCr2 = 18, kCur = 21, kDoc = 24, kDocx = 25, kFlac = 32, kFlv = 33, kGif = 34, kGz = 35, kHtm = 37,
    kHtml = 38, kIco = 39, kJpg = 40, kMax = 42, kMkv = 45, kMov = 48, kMp3 = 49, kMp4 = 50, kMpp = 51, kM2ts = 52,
    kMts = 53, kNef = 54, kOle = 55, kOne = 56, kPdf = 57, kPng = 58, kPpt = 59, kPptx = 60, kPub = 61, kPsd = 62,
    kQpw = 65, kRar = 66, kRm = 68, kRmvb = 69, kShw = 71, kVsd = 76, kWav = 77, kWpd = 78, kWpg = 79, kWmv = 81,
    kXls = 82, kXlsx = 83, kZipType = 84,
};

char Lower(uint8_t c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

bool Bytes(const uint8_t* s, size_t at, const void* pattern, size_t n) { return std::memcmp(s + at, pattern, n) == 0; }

bool Text(const uint8_t* s, size_t at, std::string_view t) { return Bytes(s, at, t.data(), t.size()); }

bool TextNoCase(const uint8_t* s, size_t at, std::string_view t) {
    for (size_t i = 0; i < t.size(); ++i) {
        if (Lower(s[at + i]) != Lower(static_cast<uint8_t>(t[i]))) return false;
    }
    return true;
}

bool AnyNoCase(const uint8_t* s, size_t at, std::initializer_list<std::string_view> texts) {
    for (std::string_view t : texts) {
        if (TextNoCase(s, at, t)) return true;
    }
    return false;
}

bool CompoundFile(const uint8_t* s) { return Bytes(s, 0, kCompoundFile, 8); }

bool Html(const uint8_t* s) {
    if (TextNoCase(s, 0, "<HTML>") || TextNoCase(s, 0, "<!DOCTYPE HTML")) return true;
    if (!Text(s, 0, "<!")) return false;
    for (size_t at = 0; at <= kHtmlScanLast; ++at) {
        if (TextNoCase(s, at, "<HTML>")) return true;
    }
    return false;
}

bool Mkv(const uint8_t* s) {
    if (!Bytes(s, 0, kMkvMagic, 4)) return false;
    for (size_t at = kMkvScanFirst; at <= kMkvScanLast; ++at) {
        if (Bytes(s, at, kMkvDocType, sizeof kMkvDocType)) return true;
    }
    return false;
}

bool Jpeg(const uint8_t* s) {
    static constexpr uint8_t kE0[4] = {0xFF, 0xD8, 0xFF, 0xE0}, kE1[4] = {0xFF, 0xD8, 0xFF, 0xE1},
                             kDb[4] = {0xFF, 0xD8, 0xFF, 0xDB};
    const bool db = Bytes(s, 0, kDb, 4);
    if (!Bytes(s, 0, kE0, 4) && !Bytes(s, 0, kE1, 4) && !db) return false;
    return AnyNoCase(s, 6, {"JFIF", "Exif"}) || db;
}

bool Icon(const uint8_t* s, velta::ByteReader& r) {
    static constexpr uint8_t kIco[4] = {0, 0, 1, 0}, kCur[4] = {0, 0, 2, 0};
    const uint16_t images = r.le16(4);
    return (Bytes(s, 0, kIco, 4) || Bytes(s, 0, kCur, 4)) && images >= 1 && images <= 32768 && s[9] == 0;
}

bool Run(const uint8_t* s, uint16_t type, uint64_t fileSize, bool& has) {
    velta::ByteReader r(s, kSectorBytes);
    has = true;
    switch (type) {
    case k3ds: {
        const uint32_t length = r.le32(2);
        return r.le16(0) == 0x4D4D && r.le16(16) == 0x3D3D && length != 0 && fileSize < (uint64_t{1} << 32) &&
               length == fileSize && length >= r.le32(18);
    }
    case k3gp: return AnyNoCase(s, 4, {"ftyp3g2a", "ftyp3gp4", "ftyp3gp5"});
    case kAdp: case kMax: case kMpp: case kOle: case kPpt: case kPub: case kQpw: case kVsd: case kXls:
        return CompoundFile(s);
    case kAni: return Text(s, 0, "RIFF") && TextNoCase(s, 8, "ACON") && AnyNoCase(s, 12, {"LIST", "anih"});
    case kAi: case kPdf: return Text(s, 0, "%PDF-");
    case kAif: return Text(s, 0, "FORM") && Text(s, 8, "AIFFCOMM");
    case kApe: return Text(s, 0, "MAC ");
    case kAsf: case kWmv: return Bytes(s, 0, kAsfGuid, 16);
    case kAvi: return Text(s, 0, "RIFF") && TextNoCase(s, 8, "AVI ") && TextNoCase(s, 12, "LIST");
    case kBmp:
        return Text(s, 0, "BM") && r.le16(6) == 0 && r.le16(8) == 0 && fileSize < (uint64_t{1} << 32) &&
               r.le32(2) == fileSize;
    case kCdr: return Text(s, 0, "RIFF") || Bytes(s, 0, kZip, 4);
    case kCmx: return Text(s, 0, "RIFF") && Text(s, 8, "CMX1") && Text(s, 20, "{Corel Binary Meta File}");
    case kCr2: {
        static constexpr uint8_t kMm[8] = {0x4D, 0x4D, 0, 0x2A, 0, 0, 0, 0x10}, kIi[8] = {0x49, 0x49, 0x2A, 0, 0x10, 0, 0, 0};
        return Bytes(s, 0, kMm, 8) || Bytes(s, 0, kIi, 8);
    }
    case kCur: case kIco: return Icon(s, r);
    case kDoc: {
        static constexpr uint8_t kWord1[4] = {0xDB, 0xA5, 0x2D, 0x00}, kWord2[4] = {0x94, 0xA6, 0x2E, 0x00};
        return Bytes(s, 0, kWord1, 4) || Bytes(s, 0, kWord2, 4) || CompoundFile(s);
    }
    case kDocx: case kPptx: case kXlsx: case kZipType: return Bytes(s, 0, kZip, 4);
    case kFlac: return Text(s, 0, "fLaC");
    case kFlv: return Text(s, 0, "FLV");
    case kGif: return Text(s, 0, "GIF87a") || Text(s, 0, "GIF89a");
    case kGz: {
        static constexpr uint8_t kGzip[3] = {0x1F, 0x8B, 0x08};
        return Bytes(s, 0, kGzip, 3);
    }
    case kHtm: case kHtml: return Html(s);
    case kJpg: return Jpeg(s);
    case kMkv: return Mkv(s);
    case kMov:
        return Text(s, 4, "ftypqt") ||
               AnyNoCase(s, 4, {"mdat", "moov", "free", "moof", "mfra", "skip", "wide", "pnot", "junk", "pict", "uuid"});
    case kMp3: return Text(s, 0, "ID3");
    case kMp4: return AnyNoCase(s, 4, {"ftypisom", "ftypmp42", "ftypM4V "});
    case kM2ts: case kMts: return s[4] == kTsSync && (s[192] == kTsSync || s[196] == kTsSync || s[208] == kTsSync);
    case kNef: {
        static constexpr uint8_t kMm[8] = {0x4D, 0x4D, 0, 0x2A, 0, 0, 0, 0x08}, kIi[8] = {0x49, 0x49, 0x2A, 0, 0x08, 0, 0, 0};
        return Bytes(s, 0, kMm, 8) || Bytes(s, 0, kIi, 8);
    }
    case kOne: return Bytes(s, 0, kOneGuid, 16);
    case kPng: return Bytes(s, 0, kPngSignature, 8);
    case kPsd: return Text(s, 0, "8BPS");
    case kRar: return Bytes(s, 0, kRarSignature, 7);
    case kRm: case kRmvb: return Text(s, 0, ".RMF");
    case kShw: case kWpd: case kWpg: {
        static constexpr uint8_t kWpc[4] = {0xFF, 0x57, 0x50, 0x43};
        return Bytes(s, 0, kWpc, 4) || CompoundFile(s);
    }
    case kWav: return Text(s, 0, "RIFF") && TextNoCase(s, 8, "WAVE") && TextNoCase(s, 12, "fmt ");
    default: has = false; return true;
    }
}

}  // namespace

bool CheckFileHeaderByType(const uint8_t* sector, const void* /*context*/, uint16_t typeCode, uint64_t fileSize) {
    if (!HasHeaderCheck(typeCode)) return true;
    if (sector == nullptr) return false;
    bool has = false;
    return Run(sector, typeCode, fileSize, has);
}

bool HasHeaderCheck(uint16_t typeCode) {
    static const uint8_t kZeros[kSectorBytes] = {};
    bool has = false;
    Run(kZeros, typeCode, 0, has);
    return has;
}
