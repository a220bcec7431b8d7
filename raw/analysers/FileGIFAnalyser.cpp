// GIF: steps over the colour tables, extensions and images by their stated sizes up to the trailer byte.
#include "FileGIFAnalyser.h"

#include <optional>

#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

// Identify needs only the signature in the first sector, while DetermineLength walks the blocks on
// the device through a GifWalk and sets hit.size only when the walk reaches a trailer. Run keeps
// one position, p, which SubBlocks advances in place. Both read through ByteAt, so an unreadable
// byte or one past the size limit ends the walk without a length.
constexpr uint8_t kExtension = 0x21, kImage = 0x2C, kTrailer = 0x3B;
constexpr uint64_t kScreenDescriptorPacked = 10, kHeaderBytes = 13;
constexpr uint64_t kImagePacked = 9, kImageDescriptorBytes = 10;
constexpr uint8_t kHasColourTable = 0x80, kColourTableSize = 0x07;
constexpr uint32_t kPumpEvery = 10;

uint64_t ColourTableBytes(uint8_t packed) {
    // The low three bits n give 2^(n+1) colours of three bytes each: packed 0xF7 has n = 7, so 3
    // << 8 = 768 bytes.
    return (packed & kHasColourTable) != 0 ? 3ull << ((packed & kColourTableSize) + 1) : 0;
}

class GifWalk {
public:
    explicit GifWalk(SectorWindowReader& reader) : m_reader(reader), m_limit(MaxRawFileBytes()) {}

    std::optional<uint8_t> ByteAt(uint64_t p) {
        // This bound also ends the loops in SubBlocks and Run, since each of their steps moves p
        // forward.
        if (p > m_limit) return std::nullopt;
        std::optional<velta::ByteReader> at = m_reader.GetAt(p);
        if (!at) return std::nullopt;
        return at->u8(0);
    }

    // Data sub-blocks and their zero terminator.
    bool SubBlocks(uint64_t& p) {
        for (;;) {
            const std::optional<uint8_t> n = ByteAt(p);
            if (!n) return false;
            // The count byte is stepped over too: 03 a b c 00 moves p by 4, then by 1, leaving it
            // on the next block.
            p += *n + 1u;
            if (*n == 0) return true;
        }
    }

    std::optional<uint64_t> Run() {
        const std::optional<uint8_t> screen = ByteAt(kScreenDescriptorPacked);
        if (!screen) return std::nullopt;
        uint64_t p = kHeaderBytes + ColourTableBytes(*screen);
        for (uint32_t blocks = 0;; ++blocks) {
            if (blocks % kPumpEvery == 0) PumpOneWindowMessage();
            const std::optional<uint8_t> kind = ByteAt(p);
            if (!kind) return std::nullopt;
            if (*kind == kExtension) {
                p += 2;  // introducer and label
            } else if (*kind == kImage) {
                const std::optional<uint8_t> packed = ByteAt(p + kImagePacked);
                if (!packed || !ByteAt(p + 5) || !ByteAt(p + 7)) return std::nullopt;
                // Without a local colour table this adds 11, which puts p on the count of the
                // first sub-block.
                p += kImageDescriptorBytes + ColourTableBytes(*packed) + 1;  // + LZW minimum code size
            } else if (*kind == kTrailer) {
                return p + 1;
            } else {
                return std::nullopt;
            }
            if (!SubBlocks(p)) return std::nullopt;
        }
    }

private:
    SectorWindowReader& m_reader;
    uint64_t m_limit;
};

}  // namespace

bool FileGIFAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return BytesMatchExactly(sector, 0, "GIF87a") || BytesMatchExactly(sector, 0, "GIF89a");
}

bool FileGIFAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, "GIF87a") && !BytesMatchExactly(sector, 0, "GIF89a")) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileGIFAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    const std::optional<uint64_t> length = GifWalk(reader).Run();
    // A trailer exactly at the limit passes ByteAt but gives a length of limit + 1, which is
    // refused here.
    if (!length || *length > MaxRawFileBytes()) return false;
    hit.size = *length;
    return true;
}
