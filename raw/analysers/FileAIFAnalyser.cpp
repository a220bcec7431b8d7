// AIFF: the form size at 4 gives the file; AIFF-C and files whose first chunk is not COMM are left alone.
#include "FileAIFAnalyser.h"

#include "platform/ByteReader.h"

namespace {

constexpr size_t kFormSizeOffset = 4;
constexpr size_t kFormTypeOffset = 8;
constexpr uint64_t kFormHeaderBytes = 8;

}  // namespace

bool FileAIFAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return BytesMatchExactly(sector, 0, "FORM") && BytesMatchExactly(sector, kFormTypeOffset, "AIFFCOMM");
}

bool FileAIFAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, "FORM") || !BytesMatchExactly(sector, kFormTypeOffset, "AIFFCOMM")) return false;
    velta::ByteReader r(sector);
    const uint32_t formSize = r.be32(kFormSizeOffset);
    if (formSize == 0 || formSize == 0xFFFFFFFFu) return false;
    hit.typeCode = typeCode;
    hit.size = uint64_t{formSize} + kFormHeaderBytes;
    return true;
}
