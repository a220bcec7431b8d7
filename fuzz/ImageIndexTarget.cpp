// An ".edi" index with its slices, read through the image device as a scan reads a disk.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "FuzzSeeds.h"
#include "platform/ByteReader.h"
#include "storage/image/CCompressController.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"
#include "tests/support/ByteBuilders.h"
#include "tests/support/MemoryDevice.h"

namespace {

using namespace velta::test;

// Input: le32 index length, the index, le32 slice-0 length, slice 0, le32 slice-1 length, slice 1, slice 2.
constexpr uint32_t kSlices = 3;
// The sector count comes from a fuzzed index and may be huge, so the sequential read stops here.
constexpr uint64_t kMaxSectorsRead = 64 * kImageBlockSectors;

// One folder serves the whole run; each input overwrites the files of the one before.
const std::string& WorkDir() {
    static const FuzzScratchFolder folder("edi");
    return folder.Path();
}

void Put(const std::string& path, const uint8_t* data, size_t size) { PutFuzzFile(path, data, size); }

// A disk whose every sector differs, so each slice compresses to something of its own.
MemoryDevice PatternDisk(uint64_t sectors) {
    MemoryDevice disk(sectors);
    for (uint64_t s = 0; s < sectors; ++s) {
        // The cast wraps at 256: sector 1 starts with 7, sector 37 with 259 - 256 = 3, and the
        // value rises by one every 64 bytes.
        for (uint32_t i = 0; i < kSectorSize; ++i) disk.Sector(s)[i] = static_cast<uint8_t>(s * 7 + i / 64);
    }
    return disk;
}

// Creates a real image on disk, then packs its index and slices into the length-prefixed form that
// the target splits again. A failed creation gives an empty seed, which the seed writer skips.
std::string MakeSeed(uint32_t method, uint64_t sectors, uint32_t sliceSectors) {
    const std::string edi = WorkDir() + "/seed.edi";
    MemoryDevice source = PatternDisk(sectors);
    CCompressController c;
    c.SetSource(&source, "seed", 0, sectors, 240);
    c.SetMethod(method);
    c.SetLevel(method == kCompressBzip2 ? 1 : 5);
    c.SetSliceSize(sliceSectors);
    c.SetCompressor(CreateCompressor(static_cast<int>(method)));
    c.SetImagePath(edi.c_str());
    if (!c.CreateDiskImage(nullptr)) return {};
    std::string seed;
    const std::string index = GetFuzzFile(edi);
    seed += Le32(static_cast<uint32_t>(index.size()));
    seed += index;
    for (uint32_t s = 0; s < kSlices; ++s) {
        std::string slice = GetFuzzFile(MakeSlicePath(edi, s));
        // The one block decodes with a 128 KiB dictionary, which keeps each replay quick under sanitizers.
        if (method == kCompressLzma && slice.size() > kImageSliceLead + 5) {
            // Overwrites the little-endian dictionary size that follows the first LZMA property
            // byte: 00 00 02 00 is 0x20000, or 131,072 bytes. The explicit length keeps the zero
            // bytes in the string.
            slice.replace(kImageSliceLead + 1, 4, std::string("\0\0\2\0", 4));
        }
        // The last slice has no length, because the target gives it whatever bytes remain.
        if (s + 1 < kSlices) seed += Le32(static_cast<uint32_t>(slice.size()));
        seed += slice;
    }
    return seed;
}

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    return {MakeSeed(kCompressNone, 300, kImageMaxSliceSectors), MakeSeed(kCompressZlib, 700, kImageMinSliceSectors),
            MakeSeed(kCompressBzip2, 600, kImageMinSliceSectors), MakeSeed(kCompressLzma, 200, kImageMaxSliceSectors)};
}

// Splits the input into an index and three slices, writes them out with a slice list, and only
// then opens the device, which works from those files.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string dir = WorkDir();
    velta::ByteReader r(data, size);
    size_t at = 0;
    auto part = [&](bool last) {
        size_t length = size - at;
        if (!last) {
            const uint32_t declared = r.le32(at);
            at = at + 4 > size ? size : at + 4;
            // Keeps at + length within size whatever length is declared: of 10 input bytes with
            // 100 declared at offset 0, the part is the 6 after the prefix. With fewer than 4
            // bytes left, at moves to the end and the part is empty.
            length = declared < size - at ? declared : size - at;
        }
        const size_t start = at;
        at += length;
        return std::make_pair(start, length);
    };
    const auto index = part(false);
    Put(dir + "/f.edi", data + index.first, index.second);
    std::string list;
    for (uint32_t s = 0; s < kSlices; ++s) {
        const auto slice = part(s + 1 == kSlices);
        const std::string name = "f.part" + std::to_string(s) + ".edf";
        Put(dir + "/" + name, data + slice.first, slice.second);
        list += "/nonexistent/" + name + "\r\n";  // found beside the index
    }
    Put(dir + "/f.edp", reinterpret_cast<const uint8_t*>(list.data()), list.size());

    CImageFileDeviceWithDecompress image((dir + "/f.edi").c_str());
    image.VerifySliceFiles();
    char name[kImageSourceNameSize];
    image.ReadSourceName(name);
    const uint64_t total = image.GetTotalSectors();
    const uint64_t sectors = total < kMaxSectorsRead ? total : kMaxSectorsRead;
    std::vector<uint8_t> buffer(700 * kSectorSize);
    // The last step may ask for sectors past the limit or the image's end, as with 1,000 sectors,
    // where the second read covers 700 to 1,399. The buffer holds a full step either way.
    for (uint64_t first = 0; first < sectors; first += 700) image.ReadSectors(buffer.data(), first, 700);
    // Starts on the last sector and asks for nine beyond it; the guard keeps total - 1 from
    // wrapping when the image is empty.
    if (total > 0) image.ReadSectors(buffer.data(), total - 1, 10);
    return 0;
}
