// A whole small NTFS volume through the volume tree build, as the deleted-file mode reads one.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/model/CFileNode.h"
#include "engine/ntfs/NTFSTreeLinking.h"
#include "engine/ntfs/NTFSVolumeTree.h"
#include "tests/engine/ntfs/RecordBuilder.h"
#include "tests/support/MemoryDevice.h"

namespace {

constexpr size_t kSectors = 160;
constexpr int64_t kMftLcn = 16;      // one-sector clusters
constexpr int64_t kMirrorLcn = 120;
constexpr int kRecords = 32;

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    using velta::ByteWriter;
    using velta::test::RecordBuilder;
    std::string image(kSectors * 512, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(image.data());
    ByteWriter boot(bytes, 512);
    boot.bytes(3, "NTFS    ", 8);
    boot.le16(11, 512);
    boot.u8(13, 1);
    boot.le64(40, kSectors - 1);
    boot.le64(48, kMftLcn);
    boot.le64(56, kMirrorLcn);
    boot.u8(64, 0xF6);
    boot.u8(510, 0x55);
    boot.u8(511, 0xAA);
    auto put = [&](int64_t sector, const std::vector<uint8_t>& r) { std::memcpy(bytes + sector * 512, r.data(), r.size()); };

    RecordBuilder mft;
    mft.StandardInformation(0x06);
    mft.FileName(u"$MFT", 5);
    mft.NonResident(0x80, {0x11, 2 * kRecords, kMftLcn, 0x00}, 0, 2 * kRecords - 1, kRecords * 1024);
    const std::vector<uint8_t> record0 = mft.Finish();
    put(kMftLcn, record0);
    put(kMirrorLcn, record0);

    RecordBuilder volume;
    volume.StandardInformation(0x06);
    volume.FileName(u"$Volume", 5);
    volume.Resident(0x60, {'F', 0, 'u', 0, 'z', 0});
    put(kMftLcn + 6, volume.Finish());

    RecordBuilder folder(1024, 3);
    folder.FileName(u"folder", 5, 1, 0, 0x10000000);
    put(kMftLcn + 2 * 20, folder.Finish());
    RecordBuilder inside;
    inside.FileName(u"inside.txt", 20);
    inside.Resident(0x80, {'t', 'e', 'x', 't'});
    put(kMftLcn + 2 * 21, inside.Finish());
    RecordBuilder deleted(1024, 0);
    deleted.FileName(u"gone.jpg", 5, 1, 600);
    deleted.NonResident(0x80, {0x11, 0x02, 0x70, 0x00}, 0, 1, 600);
    put(kMftLcn + 2 * 22, deleted.Finish());
    bytes[0x70 * 512] = 0xFF, bytes[0x70 * 512 + 1] = 0xD8, bytes[0x70 * 512 + 2] = 0xFF, bytes[0x70 * 512 + 3] = 0xDB;
    return {image};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryDevice device(data, size);
    if (device.GetTotalSectors() == 0) return 0;
    NTFSScanRequest request;
    request.info.totalSectors = static_cast<int64_t>(device.GetTotalSectors() - 1);
    const NTFSTreeResult root = BuildNTFSTree(&device, request, request.info, nullptr);
    if (root.ok()) {
        PruneEmptyDirectories(root.value());
        FreeNTFSTree(root.value());
    }
    return 0;
}
