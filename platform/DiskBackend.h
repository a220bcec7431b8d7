// Which whole disks the program sees: the block devices of /sys/block, or image files named by VELTA_DISK_IMAGES.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velta {

// Windows storage bus numbers, kept because stored records carry them.
enum StorageBusType : uint32_t {
    kBusUnknown = 0,
    kBusScsi = 1,
    kBusAtapi = 2,
    kBusAta = 3,
    kBus1394 = 4,
    kBusSsa = 5,
    kBusFibre = 6,
    kBusUsb = 7,
    kBusRaid = 8,
    kBusSas = 10,
    kBusSata = 11,
    kBusSd = 12,
    kBusMmc = 13,
    kBusVirtual = 14,
    kBusNvme = 17,
};

// Windows media types of the drive geometry.
enum MediaType : uint32_t {
    kMediaUnknown = 0,
    kMediaF3_1Pt44_512 = 2,
    kMediaRemovable = 11,
    kMediaFixed = 12,
};

struct DiskSource {
    std::string path;  // what is opened read-only
    std::string name;  // "sda", or the image's file name
    uint32_t busType = kBusUnknown;
    uint32_t mediaType = kMediaFixed;
    std::string vendor;
    std::string product;
    std::string revision;
    std::string serial;
};

class IDiskBackend {
public:
    virtual ~IDiskBackend() = default;
    virtual std::vector<DiskSource> ListDisks() = 0;
};

// Disks of /sys/block (loop, ram, zram, device-mapper, md, optical and floppy devices left out), in natural name order.
// The serial number is udev's ID_SERIAL_SHORT where udev knows the disk, else what sysfs gives.
class LinuxBlockBackend : public IDiskBackend {
public:
    explicit LinuxBlockBackend(std::string sysBlockRoot = "/sys/block", std::string devRoot = "/dev",
                               std::string udevDataRoot = "/run/udev/data");
    std::vector<DiskSource> ListDisks() override;

private:
    std::string m_sysBlock;
    std::string m_dev;
    std::string m_udevData;
};

// Image files presented as disks 0, 1, 2...: "a.img:b.img,bus=7,vendor=Acme,product=Stick"; "A=f.img" items are
// floppy images for the drive-letter table. An image given no vendor and no product has its file name as product.
class ImageDiskBackend : public IDiskBackend {
public:
    explicit ImageDiskBackend(const std::string& setting);
    std::vector<DiskSource> ListDisks() override { return m_disks; }

private:
    std::vector<DiskSource> m_disks;
};

// Process-wide backend: ImageDiskBackend when VELTA_DISK_IMAGES is set, else LinuxBlockBackend.
IDiskBackend& GetDiskBackend();
// Tests install their own; nullptr goes back to the choice by environment.
void SetDiskBackend(std::unique_ptr<IDiskBackend> backend);

// The source of disk number n, or false when there is none.
bool DescribeDisk(int diskNumber, DiskSource& out);

// Natural order of device names ("sda" < "sdb" < "sdaa", "nvme0n1" < "nvme0n10").
bool NaturalNameLess(const std::string& a, const std::string& b);

}  // namespace velta
