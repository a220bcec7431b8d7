// PSP: the main blocks follow each other, each a marker, an id and its length; the file ends where no marker follows.
#include "FilePSPAnalyser.h"

#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr std::string_view kPspSignature("Paint Shop Pro Image File\n\x1A\0\0\0\0\0", 32);
constexpr std::string_view kBlockMarker("~BK\0", 4);
constexpr uint64_t kFirstBlock = 36;
constexpr size_t kBlockLength = 6;
constexpr uint64_t kBlockHeaderBytes = 10;
// A chain that ends before this is no picture.
constexpr uint64_t kSmallestFile = 512;
constexpr uint32_t kPumpEvery = 10;

}  // namespace

bool FilePSPAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, kPspSignature)) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FilePSPAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    const uint64_t limit = MaxRawFileBytes();
    uint64_t p = kFirstBlock;
    std::optional<velta::ByteReader> block = reader.GetAt(p);
    if (!block || !BytesMatchExactly(block->span(), 0, kBlockMarker)) return false;
    // Every block moves p on by at least its header, and p never passes the limit: the walk ends.
    for (uint32_t blocks = 0;; ++blocks) {
        if (blocks % kPumpEvery == 0) PumpOneWindowMessage();
        p += uint64_t{block->le32(kBlockLength)} + kBlockHeaderBytes;
        if (p > limit) return false;
        block = reader.GetAt(p);
        if (!block) {
            // A last block that ends with the device ends the file; past it, or before damage, the file is cut.
            if (EndsAtDeviceEnd(reader, p)) break;
            return false;
        }
        if (!BytesMatchExactly(block->span(), 0, kBlockMarker)) break;
    }
    if (p < kSmallestFile) return false;
    hit.size = p;
    return true;
}
