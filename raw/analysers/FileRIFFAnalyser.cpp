// RIFF: the form and the chunk after it pick the type; the size is the RIFF size plus its 8-byte header, in 32 bits.
#include "FileRIFFAnalyser.h"

#include <span>
#include <string_view>

#include "engine/model/RawFileType.h"
#include "platform/AsciiCase.h"
#include "platform/ByteReader.h"

namespace {

constexpr size_t kRiffSizeOffset = 4;
constexpr size_t kFormOffset = 8;
constexpr size_t kFirstChunkOffset = 12;
constexpr size_t kCmxTitleOffset = 20;
constexpr uint32_t kRiffHeaderBytes = 8;

struct RiffForm {
    std::string_view forms[8];
    std::string_view chunks[2];
    RawFileType type;
    size_t chunkOffset = kFirstChunkOffset;
    bool exactCase = false;
};

// The first row that matches wins; every other form is plain RIFF.
const RiffForm kForms[] = {
    {{"WAVE"}, {"fmt "}, kRawTypeWav},
    {{"AVI "}, {"LIST"}, kRawTypeAvi},
    {{"ACON"}, {"LIST", "anih"}, kRawTypeAni},
    {{"CMX1"}, {"{Corel Binary Meta File}"}, kRawTypeCmx, kCmxTitleOffset, true},
    {{"CARC"}, {"vrsn"}, kRawTypeClk},
    {{"CSL2"}, {"vrsn"}, kRawTypeCsl},
    {{"CDR7", "CDR8", "CDR9", "CDRA", "CDRB", "CDRC", "CDRD", "CDRE"}, {"vrsn"}, kRawTypeCdr},
};

bool Matches(SectorBytes sector, size_t offset, std::string_view text, bool exactCase) {
    if (text.empty()) return false;
    return exactCase ? BytesMatchExactly(sector, offset, text) : velta::BytesMatchIgnoringAsciiCase(sector, offset, text);
}

bool AnyMatches(SectorBytes sector, size_t offset, std::span<const std::string_view> texts, bool exactCase) {
    for (std::string_view text : texts) {
        if (Matches(sector, offset, text, exactCase)) return true;
    }
    return false;
}

RawFileType FormType(SectorBytes sector) {
    for (const RiffForm& form : kForms) {
        if (AnyMatches(sector, kFormOffset, form.forms, form.exactCase) &&
            AnyMatches(sector, form.chunkOffset, form.chunks, form.exactCase)) {
            return form.type;
        }
    }
    return kRawTypeRiff;
}

}  // namespace

bool FileRIFFAnalyser::HeaderMatches(SectorBytes sector, uint32_t type, uint64_t /*fileSize*/) {
    if (!BytesMatchExactly(sector, 0, "RIFF")) return false;
    // Any RIFF form passes for CorelDRAW, whose later versions write ZIP archives instead.
    if (type == kRawTypeCdr) return true;
    for (const RiffForm& form : kForms) {
        if (form.type == type) {
            return AnyMatches(sector, kFormOffset, form.forms, form.exactCase) &&
                   AnyMatches(sector, form.chunkOffset, form.chunks, form.exactCase);
        }
    }
    return false;
}

bool FileRIFFAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, "RIFF")) return false;
    velta::ByteReader r(sector);
    hit.typeCode = FormType(sector);
    // A size field of FFFFFFF8 or more wraps to a small length (0 for FFFFFFF8): such a hit is not listed.
    hit.size = static_cast<uint32_t>(r.le32(kRiffSizeOffset) + kRiffHeaderBytes);
    return true;
}
