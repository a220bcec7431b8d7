// The probe table: each file system's strict probe and the type its whole-volume tree is read as.
#include "FileSystemProbes.h"

#include <cstring>

#include "engine/ext2/CExt2FileSystem.h"
#include "engine/ext2/CExt2SuperBlock.h"
#include "engine/ext2/Ext2Errors.h"
#include "engine/fat/CFATDBR.h"
#include "engine/fat/FatFormat.h"
#include "engine/ntfs/CNTFSDBR.h"
#include "storage/device/IStorageDevice.h"

namespace {

// The FAT probe reads the boot sector and the three after it, so a volume shorter than that is not named FAT.
constexpr uint64_t kFatProbeSectors = 4;

bool ReadsFat(uint32_t type) { return type == kFsFat12 || type == kFsFat16 || type == kFsFat32 || type == kFsExFat; }
bool ReadsNtfs(uint32_t type) { return type == kFsNtfs; }
bool ReadsExt2(uint32_t type) { return type == kFsExt2 || type == kFsExt3; }

VolumeIdentity ProbeFat(IStorageDevice* device, uint64_t startSector) {
    VolumeIdentity id;
    uint8_t sectors[kFatProbeSectors * kSectorSize];
    if (device == nullptr || !device->ReadSectors(sectors, startSector, kFatProbeSectors)) return id;
    const CFATDBR dbr(sectors);
    if (!dbr.IsValid()) return id;
    id.type = static_cast<FileSystemType>(dbr.GetType());
    id.totalSectors = dbr.GetTotalSectors();
    std::memcpy(id.bootSector, sectors, sizeof id.bootSector);
    return id;
}

VolumeIdentity ProbeNtfs(IStorageDevice* device, uint64_t startSector) {
    VolumeIdentity id;
    uint8_t sector[kSectorSize];
    CNTFSDBR dbr;
    if (device == nullptr || !device->ReadSectors(sector, startSector, 1) || !dbr.Assign(sector)) return id;
    id.type = kFsNtfs;
    id.totalSectors = dbr.GetTotalSectors();
    std::memcpy(id.bootSector, sector, sizeof id.bootSector);
    return id;
}

// Ext2 or Ext3: the file system opened at start + 2 (type 4 or 5, the volume name, bs × blocks / 512 sectors).
VolumeIdentity ProbeExt2(IStorageDevice* device, uint64_t startSector) {
    VolumeIdentity id;
    if (device == nullptr) return id;
    RunExt2Step(
        [&] {
            const CExt2FileSystem fs(device, startSector + ext2fmt::kPrimarySuperBlockSector);
            const CExt2SuperBlock& sb = fs.SuperBlock();
            id.type = sb.IsExt3() ? kFsExt3 : kFsExt2;
            id.totalSectors = static_cast<uint64_t>(sb.BlockSize()) * sb.BlockCount() / kSectorSize;
            id.label = sb.VolumeName();
        },
        false);
    return id;
}

// The boot sector, else the FAT32 backup or the exFAT backup region, as the FAT builder reads them.
uint32_t FatTreeType(IStorageDevice* volume) {
    for (uint64_t sector : {uint64_t{0}, uint64_t{fatfmt::kFAT32BackupOffset}, uint64_t{fatfmt::kExFATBackupOffset}}) {
        uint8_t bytes[kSectorSize];
        if (!volume->ReadSectors(bytes, sector, 1)) continue;
        const CFATDBR dbr(bytes);
        if (!dbr.IsValid()) continue;
        if (sector == fatfmt::kFAT32BackupOffset && dbr.GetType() != CFATDBR::kTypeFAT32) continue;
        if (sector == fatfmt::kExFATBackupOffset && !dbr.IsExFAT()) continue;
        return dbr.GetType();
    }
    return kFsUnknown;
}

// The NTFS builder finds its own boot sector (sector 0, or the last one when sector 0 cannot be read).
uint32_t NtfsTreeType(IStorageDevice*) { return kFsNtfs; }

// The superblock magic at sector 2: the volume is read (or refused, with why) as Ext2.
uint32_t Ext2TreeType(IStorageDevice* volume) {
    uint8_t bytes[ext2fmt::kSuperBlockBytes];
    if (!volume->ReadSectors(bytes, ext2fmt::kPrimarySuperBlockSector, ext2fmt::kSuperBlockBytes / kSectorSize)) {
        return kFsUnknown;
    }
    const CExt2SuperBlock sb(bytes);
    if (sb.Magic() != ext2fmt::kSuperBlockMagic) return kFsUnknown;
    return sb.IsExt3() ? kFsExt3 : kFsExt2;
}

constexpr FileSystemProbe kProbes[] = {
    {FileSystemFamily::kFat, "FAT", ReadsFat, ProbeFat, FatTreeType, false},
    {FileSystemFamily::kNtfs, "NTFS", ReadsNtfs, ProbeNtfs, NtfsTreeType, true},
    {FileSystemFamily::kExt2, "Ext2", ReadsExt2, ProbeExt2, Ext2TreeType, false},
};

}  // namespace

std::span<const FileSystemProbe> FileSystemProbes() { return kProbes; }

const FileSystemProbe& FileSystemProbeOf(FileSystemFamily family) {
    for (const FileSystemProbe& probe : kProbes) {
        if (probe.family == family) return probe;
    }
    return kProbes[0];
}
