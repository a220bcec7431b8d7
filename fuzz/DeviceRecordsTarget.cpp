// Device records from a scan state the user picked: the three record decoders, and the two section loaders with
// their matchers over a small presented disk. Input: one selector byte (even: the complete-recovery section, odd:
// the lost-partition section), then the section payload.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "FuzzSeeds.h"
#include "platform/DiskBackend.h"
#include "storage/device/CDiskDevice.h"
#include "tests/engine/MemoryStream.h"
#include "wizard/state/DeviceMatching.h"
#include "wizard/state/DeviceRecordSections.h"

namespace {

constexpr uint64_t kDiskSectors = 64;

// One disk with boot code, a signature and a partition entry, and the volumes and disk entry over it.
struct Present {
    Present() : folder("device-records") {
        std::string disk(kDiskSectors * kSectorSize, '\0');
        disk[0] = '\xEB';
        disk[1] = '\x3C';
        disk[440] = '\x42';
        disk[446 + 4] = 0x06;
        disk[446 + 8] = 1;
        disk[446 + 12] = 63;
        disk[510] = '\x55';
        disk[511] = '\xAA';
        const std::string path = folder.File("disk.img");
        if (!PutFuzzFile(path, disk.data(), disk.size())) std::abort();
        velta::SetDiskBackend(std::make_unique<velta::ImageDiskBackend>(path + ",bus=7,vendor=Fuzz,product=Disk,serial=1"));
        device = std::make_unique<CDiskDevice>(0);
        device->GetTotalSectors();

        single.driveLetter = 'C';
        single.fileSystemType = 1;
        single.extents[0] = {1, 63, device.get()};
        spanned.driveLetter = 'D';
        spanned.dynamic = 1;
        spanned.extents[0] = {1, 20, device.get()};
        spanned.extents[1] = {30, 20, device.get()};
        full.driveLetter = 'E';
        full.dynamic = 1;
        for (size_t i = 0; i < kDeviceListMaxExtents; ++i) full.extents[i] = {i, 1, device.get()};
        volumes = {&single, &spanned, &full};
        diskEntry.device = diskEntry.disk = device.get();
        diskEntry.tracksPerCylinder = 255;
        disks = {&diskEntry};
    }

    FuzzScratchFolder folder;
    std::unique_ptr<CDiskDevice> device;
    DeviceListItem single, spanned, full;
    DeviceEntryList volumes;
    DiskListItem diskEntry;
    DiskEntryList disks;
};

Present& GetPresent() {
    static Present present;
    return present;
}

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    Present& present = GetPresent();
    std::vector<std::string> seeds;
    for (const DeviceListItem* volume : present.volumes) {
        velta::test::MemoryStream s;
        SaveVolumeSection(*volume, &s);
        seeds.push_back(std::string(1, '\0') + s.data);
    }
    velta::test::MemoryStream disk;
    SaveDeviceSection(present.diskEntry, &disk);
    seeds.push_back(std::string(1, '\1') + disk.data);
    DeviceListItem image;
    image.kind = kDeviceEntryImage;
    std::strcpy(image.imagePath, "missing.edi");
    velta::test::MemoryStream imageSection;
    SaveVolumeSection(image, &imageSection);
    seeds.push_back(std::string(1, '\0') + imageSection.data);
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Present& present = GetPresent();
    const uint8_t* payload = data + 1;
    const size_t length = size - 1;

    const DeviceListItem volume = DecodeDeviceListItem(payload, length);
    const DiskListItem disk = DecodeDiskListItem(payload, length);
    const DeviceDescriptor descriptor = DecodeDeviceDescriptor(payload, length);
    if (EncodeDeviceDescriptor(descriptor).size() != kDeviceDescriptorSize) std::abort();
    if (DecodeDiskListItem(EncodeDiskListItem(disk).data(), kDiskListItemSize).kind != disk.kind) std::abort();
    for (const DeviceListItem* p : present.volumes) {
        SameVolumeLayout(volume, *p);
        if (length >= kDeviceDescriptorSize) {
            DeviceDescriptorBytes stored;
            std::memcpy(stored.data(), payload, stored.size());
            MemberDescriptorsEqual(*p, &stored, 1);
        }
    }

    velta::test::MemoryStream s(std::string(reinterpret_cast<const char*>(payload), length));
    // What a restore reopens goes with these lists.
    DeviceList volumeImages;
    DiskImageEntryList diskImages;
    try {
        if (data[0] % 2 == 0) {
            const DeviceListItem* found = LoadVolumeSection(&s, present.volumes, volumeImages);
            // A volume comes from the present list, never from the stored bytes.
            if (found != nullptr && found->kind == kDeviceEntryVolume && found != &present.single &&
                found != &present.spanned && found != &present.full)
                std::abort();
        } else {
            const DiskListItem* found = LoadDeviceSection(&s, present.disks, diskImages);
            if (found != nullptr && found->kind == kDiskEntryDisk && found != &present.diskEntry) std::abort();
        }
    } catch (const IRSException&) {
        // A short section is an ordinary outcome of a damaged file.
    }
    return 0;
}
