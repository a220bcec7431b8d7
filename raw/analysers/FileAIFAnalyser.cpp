// AIFF and AIFF-C: the form size at 4 gives the file, whichever chunk the writer put first.
#include "FileAIFAnalyser.h"

#include <string_view>

#include "platform/ByteReader.h"

namespace {

constexpr size_t kFormSizeOffset = 4;
constexpr size_t kFormTypeOffset = 8;
constexpr size_t kFirstChunkOffset = 12;
constexpr size_t kChunkIdBytes = 4;
constexpr uint64_t kFormHeaderBytes = 8;
constexpr std::string_view kFormTypes[] = {"AIFF", "AIFC"};

// IFF chunk ids are four printable ASCII characters.
bool IsChunkId(SectorBytes sector, size_t offset) {
    for (size_t i = 0; i < kChunkIdBytes; ++i) {
        if (sector[offset + i] < 0x20 || sector[offset + i] > 0x7E) return false;
    }
    return true;
}

// COMM need not come first: writers put NAME, ANNO, COMT or, in AIFF-C, FVER ahead of it.
bool IsAifStart(SectorBytes sector) {
    if (!BytesMatchExactly(sector, 0, "FORM")) return false;
    bool known = false;
    for (std::string_view type : kFormTypes) known = known || BytesMatchExactly(sector, kFormTypeOffset, type);
    return known && IsChunkId(sector, kFirstChunkOffset);
}

}  // namespace

bool FileAIFAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return IsAifStart(sector);
}

bool FileAIFAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!IsAifStart(sector)) return false;
    velta::ByteReader r(sector);
    const uint32_t formSize = r.be32(kFormSizeOffset);
    if (formSize == 0 || formSize == 0xFFFFFFFFu) return false;
    hit.typeCode = typeCode;
    hit.size = uint64_t{formSize} + kFormHeaderBytes;
    return true;
}
