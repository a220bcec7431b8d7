// CR2: IFD0 must name a Canon maker; the header's raw directory (at 12) gives the raw strip, stored last.
#include "FileCR2Analyser.h"

#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"
#include "raw/TiffFields.h"

namespace {

// The header test asks for a first directory at 16; the measuring goes through MeasureTiffRawFile,
// which is handed WalkIfds. That walk makes two passes: the first directory is read to check the
// maker, then the raw directory to find the strip whose end is the file's length. A result of 0
// stands for no length, whether an entry cannot be read or a value is out of bounds.
constexpr uint32_t kFirstIfd = 16;
constexpr size_t kRawIfdOffset = 12;
// Bounds the places the walk jumps to, the two directories and the Make text; the strip's end has
// its own limit below.
constexpr uint64_t kOffsetBound = 104857600;  // 100 MiB
constexpr uint64_t kLargestFile = 209715200;  // 200 MiB
constexpr uint32_t kPumpEvery = 10;
constexpr uint16_t kLastFieldType = 12;

}  // namespace

bool FileCR2Analyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return TiffHeaderWithFirstIfd(sector, kFirstIfd).has_value();
}

bool FileCR2Analyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    return IdentifyTiffRawHeader(sector, kFirstIfd, typeCode, hit);
}

uint64_t FileCR2Analyser::WalkIfds(SectorWindowReader& reader, bool bigEndian) {
    TiffFields fields(reader, bigEndian);
    const std::optional<uint32_t> ifd0 = fields.U32(kTiffFirstIfdOffset);
    const std::optional<uint32_t> rawIfd = fields.U32(kRawIfdOffset);
    if (!ifd0 || !rawIfd || *ifd0 > kOffsetBound || *rawIfd > kOffsetBound) return 0;
    const std::optional<uint16_t> entries = fields.EntryCount(*ifd0);
    if (!entries) return 0;
    for (uint32_t i = 0; i < *entries; ++i) {
        // Runs at entries 0, 10, 20 and so on, so a long directory does not hold up the window's
        // messages.
        if (i % kPumpEvery == 0) PumpOneWindowMessage();
        const std::optional<TiffEntry> e = fields.Entry(*ifd0, i);
        if (!e) return 0;
        if (e->tag != kTiffTagMake) continue;
        if (e->type < 1 || e->type > kLastFieldType) return 0;
        // A Make of at most 4 bytes stands in the entry and is not compared.
        if (e->valueBytes() > 4 && (e->value > kOffsetBound || !fields.Holds(e->value, "Canon"))) return 0;
    }
    if (*rawIfd == 0) return 0;
    const std::optional<uint16_t> rawEntries = fields.EntryCount(*rawIfd);
    if (!rawEntries) return 0;
    // Both start at 0, so a tag that is absent or has an unexpected type is refused after the
    // loop. The two tags may come in either order, and a repeated one replaces the earlier value.
    uint64_t offset = 0, count = 0;
    for (uint32_t i = 0; i < *rawEntries; ++i) {
        if (i % kPumpEvery == 0) PumpOneWindowMessage();
        const std::optional<TiffEntry> e = fields.Entry(*rawIfd, i);
        if (!e) return 0;
        if (e->tag != kTiffTagStripOffsets && e->tag != kTiffTagStripByteCounts) continue;
        uint64_t& target = e->tag == kTiffTagStripOffsets ? offset : count;
        // An unexpected field type leaves the value as it was.
        if (e->type == kTiffTypeShort || e->type == kTiffTypeSShort) target = e->shortValue;
        else if (e->type == kTiffTypeLong || e->type == kTiffTypeSLong || e->type == kTiffTypeFloat) target = e->value;
    }
    // The sum is formed in 64 bits, so two 32-bit values cannot wrap past the limit: offset
    // 3000000 and count 20000000 give a file of 23000000 bytes.
    if (offset == 0 || count == 0 || offset + count > kLargestFile) return 0;
    return offset + count;
}

bool FileCR2Analyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    return MeasureTiffRawFile(hit, device, kFirstIfd, WalkIfds);
}
