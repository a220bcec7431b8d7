// An ".edi" index with its slices, read through the image device as a scan reads a disk.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "FuzzSeeds.h"
#include "platform/ByteReader.h"
#include "storage/image/CCompressController.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"

namespace {

// Input: le32 index length, the index, le32 slice-0 length, slice 0, le32 slice-1 length, slice 1, slice 2.
constexpr uint32_t kSlices = 3;
constexpr uint64_t kMaxSectorsRead = 64 * kImageBlockSectors;

// A scratch folder for the files of one input, removed when the run ends.
struct ScratchFolder {
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp != nullptr ? tmp : "/tmp") + "/velta-fuzz-edi-XXXXXX";
        if (::mkdtemp(path.data()) == nullptr) std::abort();
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

const std::string& WorkDir() {
    static const ScratchFolder folder;
    return folder.path;
}

void Put(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

std::string GetFile(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return out;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
    return out;
}

void AppendLe32(std::string& out, uint32_t v) {
    uint8_t b[4];
    velta::ByteWriter(b, 4).le32(0, v);
    out.append(reinterpret_cast<const char*>(b), 4);
}

class SeedSource : public IStorageDevice {
public:
    explicit SeedSource(uint64_t sectors) : m_sectors(sectors) {}
    bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
        auto* p = static_cast<uint8_t*>(buffer);
        for (uint64_t s = 0; s < count; ++s) {
            for (uint32_t i = 0; i < kSectorSize; ++i) p[s * kSectorSize + i] = static_cast<uint8_t>((first + s) * 7 + i / 64);
        }
        return first + count <= m_sectors;
    }
    uint64_t GetTotalSectors() override { return m_sectors; }
    bool Open() override { return true; }
    bool Close() override { return true; }

private:
    uint64_t m_sectors;
};

std::string MakeSeed(uint32_t method, uint64_t sectors, uint32_t sliceSectors) {
    const std::string edi = WorkDir() + "/seed.edi";
    SeedSource source(sectors);
    CCompressController c;
    c.SetSource(&source, "seed", 0, sectors, 240);
    c.SetMethod(method);
    c.SetLevel(method == kCompressBzip2 ? 1 : 5);
    c.SetSliceSize(sliceSectors);
    c.SetCompressor(CreateCompressor(static_cast<int>(method)));
    c.SetImagePath(edi.c_str());
    if (!c.CreateDiskImage(nullptr)) return {};
    std::string seed;
    const std::string index = GetFile(edi);
    AppendLe32(seed, static_cast<uint32_t>(index.size()));
    seed += index;
    for (uint32_t s = 0; s < kSlices; ++s) {
        std::string slice = GetFile(MakeSlicePath(edi, s));
        // The one block decodes with a 128 KiB dictionary, which keeps each replay quick under sanitizers.
        if (method == kCompressLzma && slice.size() > kImageSliceLead + 5) {
            slice.replace(kImageSliceLead + 1, 4, std::string("\0\0\2\0", 4));
        }
        if (s + 1 < kSlices) AppendLe32(seed, static_cast<uint32_t>(slice.size()));
        seed += slice;
    }
    return seed;
}

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    return {MakeSeed(kCompressNone, 300, kImageMaxSliceSectors), MakeSeed(kCompressZlib, 700, kImageMinSliceSectors),
            MakeSeed(kCompressBzip2, 600, kImageMinSliceSectors), MakeSeed(kCompressLzma, 200, kImageMaxSliceSectors)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string dir = WorkDir();
    velta::ByteReader r(data, size);
    size_t at = 0;
    auto part = [&](bool last) {
        size_t length = size - at;
        if (!last) {
            const uint32_t declared = r.le32(at);
            at = at + 4 > size ? size : at + 4;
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
    for (uint64_t first = 0; first < sectors; first += 700) image.ReadSectors(buffer.data(), first, 700);
    if (total > 0) image.ReadSectors(buffer.data(), total - 1, 10);
    return 0;
}
