// The device list of the wizard over crafted disks: up to three image files presented as disks 0, 1, 2 through
// the image backend, read for partition tables, dynamic-disk databases, volume types and labels. Input: le32 length
// of disk 0, disk 0, le32 length of disk 1, disk 1, disk 2.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FatFuzzImages.h"
#include "FuzzScratch.h"
#include "FuzzSeeds.h"
#include "NtfsVolumeSeeds.h"
#include "platform/ByteReader.h"
#include "platform/DiskBackend.h"
#include "storage/enumeration/CCollectAllBasicPartitionandDynamicVolume.h"
#include "storage/enumeration/DeviceEnumeration.h"
#include "tests/support/ByteBuilders.h"

namespace {

using namespace velta::test;

constexpr int kDisks = 3;

void PutEntry(std::string& disk, size_t sectorOffset, int index, uint8_t type, uint32_t first, uint32_t count) {
    velta::ByteWriter w(reinterpret_cast<uint8_t*>(disk.data()) + sectorOffset, 512);
    const size_t at = 446 + 16 * static_cast<size_t>(index);
    w.u8(at + 4, type);
    w.le32(at + 8, first);
    w.le32(at + 12, count);
    w.u8(510, 0x55);
    w.u8(511, 0xAA);
}

// An MBR disk with a FAT12 primary and an NTFS volume in an extended chain.
std::string MbrDisk() {
    const std::string fat = BuildFat12FuzzImage(), ntfs = BuildNtfsSeedVolume(true);
    const uint32_t fatStart = 8, extStart = fatStart + static_cast<uint32_t>(fat.size() / 512);
    const uint32_t ntfsSectors = static_cast<uint32_t>(ntfs.size() / 512);
    std::string disk((extStart + 1 + ntfsSectors + 8) * 512ull, '\0');
    PutEntry(disk, 0, 0, 0x01, fatStart, static_cast<uint32_t>(fat.size() / 512));
    PutEntry(disk, 0, 1, 0x05, extStart, ntfsSectors + 1);
    PutEntry(disk, extStart * 512ull, 0, 0x07, 1, ntfsSectors);
    disk.replace(fatStart * 512ull, fat.size(), fat);
    disk.replace((extStart + 1) * 512ull, ntfs.size(), ntfs);
    return disk;
}

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    const std::string mbr = MbrDisk();
    const std::string whole = BuildNtfsSeedVolume(false);  // a disk that is one volume
    return {Le32(static_cast<uint32_t>(mbr.size())) + mbr + Le32(static_cast<uint32_t>(whole.size())) + whole +
            BuildExFatFuzzImage()};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzScratchFolder folder("disks");
    velta::ByteReader r(data, size);
    size_t at = 0;
    std::string images;
    for (int d = 0; d < kDisks && at < size; ++d) {
        size_t length = size - at;
        if (d + 1 < kDisks) {
            const uint32_t declared = r.le32(at);
            at = at + 4 > size ? size : at + 4;
            length = std::min<size_t>(declared, size - at);
        }
        const std::string path = folder.File("disk" + std::to_string(d) + ".img");
        if (!PutFuzzFile(path, data + at, length)) std::abort();
        at += length;
        images += (d == 0 ? "" : ":") + path;
    }
    if (images.empty()) return 0;
    velta::SetDiskBackend(std::make_unique<velta::ImageDiskBackend>(images));
    DiskList disks;
    CollectPhysicalDisks(disks);
    DeviceList volumes;
    CCollectAllBasicPartitionandDynamicVolume collect;
    collect.CollectAllBasicPartitionandDynamicVolume(volumes, disks);
    collect.sort(volumes);
    volumes.clear();
    disks.clear();
    velta::SetDiskBackend(nullptr);
    return 0;
}
