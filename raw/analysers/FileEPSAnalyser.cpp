// EPS binary header: offsets and lengths of the PostScript, metafile and TIFF sections, a checksum FFFF at 28 and
// the first bytes of the section that follows the 30-byte header, which tell which section comes last.
#include "FileEPSAnalyser.h"

#include "platform/AsciiCase.h"
#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"

namespace {

constexpr uint8_t kEpsMagic[4] = {0xC5, 0xD0, 0xD3, 0xC6};
constexpr size_t kPostScriptOffset = 4, kPostScriptLength = 8;
constexpr size_t kMetafileOffset = 12, kMetafileLength = 16;
constexpr size_t kTiffOffset = 20, kTiffLength = 24;
constexpr size_t kChecksumAndFirstSection = 28;
// PostScript ("%!") or nothing right after the header: the previews come last; a TIFF ("II") first: the PostScript.
constexpr std::string_view kPostScriptFirst("\xFF\xFF%!", 4);
constexpr std::string_view kNothingFirst("\xFF\xFF\0\0", 4);
constexpr std::string_view kTiffFirst("\xFF\xFFII", 4);

}  // namespace

bool FileEPSAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, std::string_view(reinterpret_cast<const char*>(kEpsMagic), 4))) return false;
    velta::ByteReader r(sector);
    // Summed in 64 bits, so offsets near 4 GiB cannot wrap into a short length.
    uint64_t size = 0;
    if (velta::BytesMatchIgnoringAsciiCase(sector, kChecksumAndFirstSection, kPostScriptFirst) ||
        velta::BytesMatchIgnoringAsciiCase(sector, kChecksumAndFirstSection, kNothingFirst)) {
        size = uint64_t{r.le32(kMetafileOffset)} + r.le32(kMetafileLength) + r.le32(kTiffOffset) + r.le32(kTiffLength);
    } else if (velta::BytesMatchIgnoringAsciiCase(sector, kChecksumAndFirstSection, kTiffFirst)) {
        size = uint64_t{r.le32(kPostScriptOffset)} + r.le32(kPostScriptLength);
    } else {
        return false;
    }
    if (size > MaxRawFileBytes()) return false;
    hit.typeCode = typeCode;
    hit.size = size;  // 0 when the header names no section past itself: such a file is not listed
    return true;
}
