// NEF: IFD0 must name a NIKON maker and SubIFDs; the second SubIFD is the full-size raw image, stored last.
#include "FileNEFAnalyser.h"

#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"
#include "raw/TiffFields.h"

namespace {

constexpr uint32_t kFirstIfd = 8;
// Every offset followed lies below this; the raw strip ends below the second.
constexpr uint64_t kOffsetBound = 104857600;  // 100 MiB
constexpr uint64_t kLargestFile = 209715200;  // 200 MiB
constexpr uint32_t kMaxSubfileType = 4;
constexpr uint32_t kPumpEvery = 10;
constexpr uint16_t kLastFieldType = 12;

// A strip offset or byte count as its field type gives it; none for a type that holds no such number.
std::optional<uint32_t> StripNumber(const TiffEntry& e) {
    switch (e.type) {
    case kTiffTypeShort: case kTiffTypeSShort: return e.shortValue;
    case kTiffTypeLong: case kTiffTypeSLong: case kTiffTypeFloat: return e.value;
    default: return std::nullopt;
    }
}

}  // namespace

bool FileNEFAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return TiffHeaderWithFirstIfd(sector, kFirstIfd).has_value();
}

bool FileNEFAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    return IdentifyTiffRawHeader(sector, kFirstIfd, typeCode, hit);
}

uint64_t FileNEFAnalyser::WalkIfds(SectorWindowReader& reader, bool bigEndian) {
    TiffFields fields(reader, bigEndian);
    const std::optional<uint32_t> ifd0 = fields.U32(kTiffFirstIfdOffset);
    if (!ifd0 || *ifd0 > kOffsetBound) return 0;
    const std::optional<uint16_t> entries = fields.EntryCount(*ifd0);
    if (!entries) return 0;
    std::optional<uint32_t> rawIfd;
    for (uint32_t i = 0; i < *entries; ++i) {
        if (i % kPumpEvery == 0) PumpOneWindowMessage();
        const std::optional<TiffEntry> e = fields.Entry(*ifd0, i);
        if (!e || e->type < 1 || e->type > kLastFieldType) return 0;
        if (e->tag == kTiffTagNewSubfileType) {
            if (e->inlineNumber() > kMaxSubfileType) return 0;
        } else if (e->tag == kTiffTagMake) {
            if (e->valueBytes() < 5 || e->value > kOffsetBound || !fields.Holds(e->value, "NIKON")) return 0;
        } else if (e->tag == kTiffTagSubIfds) {
            const uint32_t size = TiffTypeSize(e->type);
            if (size == 4) {
                // The value is read as the address of the SubIFD array, also for a single SubIFD.
                if (e->value > kOffsetBound) return 0;
                rawIfd = fields.U32(uint64_t{e->value} + 4);
                if (!rawIfd) return 0;
            } else if (size == 2) {
                rawIfd = e->shortValue;
            } else {
                return 0;
            }
        }
    }
    if (!rawIfd || *rawIfd > kOffsetBound) return 0;
    const std::optional<uint16_t> rawEntries = fields.EntryCount(*rawIfd);
    if (!rawEntries) return 0;
    uint64_t offset = 0, count = 0;
    for (uint32_t i = 0; i < *rawEntries; ++i) {
        if (i % kPumpEvery == 0) PumpOneWindowMessage();
        const std::optional<TiffEntry> e = fields.Entry(*rawIfd, i);
        if (!e) return 0;
        if (e->tag == kTiffTagNewSubfileType && e->inlineNumber() != 0) return 0;
        if (e->tag != kTiffTagStripOffsets && e->tag != kTiffTagStripByteCounts) continue;
        const std::optional<uint32_t> number = StripNumber(*e);
        if (!number) return 0;
        (e->tag == kTiffTagStripOffsets ? offset : count) = *number;
    }
    if (offset == 0 || count == 0 || offset + count > kLargestFile) return 0;
    return offset + count;
}

bool FileNEFAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    return MeasureTiffRawFile(hit, device, kFirstIfd, WalkIfds);
}
