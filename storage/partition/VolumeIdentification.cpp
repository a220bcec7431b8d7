// Names a volume from its boot sector with the engine's boot-sector views and label readers.
#include "VolumeIdentification.h"

#include <cstring>

#include "engine/fat/CFATDBR.h"
#include "storage/partition/CVolumeLabelReader.h"
#include "storage/partition/CVolumeProbe.h"
#include "engine/ntfs/CNTFSDBR.h"

// Types a boot sector already in memory, and reads a label once the type is known. The label path
// reads sector 0 itself and checks it before a label reader goes further into the volume. FAT and
// NTFS text then passes through CopyVolumeLabel, while the Ext2 branch fills the caller's buffer
// directly.
FileSystemType FsTypeOfBootSector(const uint8_t* sector) {
    if (sector == nullptr) return kFsUnknown;
    const CFATDBR fat(sector);
    if (fat.IsValid()) return static_cast<FileSystemType>(fat.GetType());
    return CNTFSDBR::IsValidSector(sector) ? kFsNtfs : kFsUnknown;
}

bool ReadVolumeLabelByType(int fsType, char* label, IStorageDevice* volume) {
    if (label == nullptr || volume == nullptr) return false;
    uint8_t sector[kSectorSize];
    std::string text;
    CVolumeLabelReader reader(volume);
    if (fsType == kFsFat12 || fsType == kFsFat16 || fsType == kFsFat32 || fsType == kFsExFat) {
        if (!volume->ReadSectors(sector, 0, 1)) return false;
        const CFATDBR dbr(sector);
        if (!dbr.IsValid() || !reader.FindVolumeLabel(0, dbr, text)) return false;
    } else if (fsType == kFsNtfs) {
        CNTFSDBR dbr;
        if (!volume->ReadSectors(sector, 0, 1) || !CNTFSDBR::HasNTFSSignature(sector) || !dbr.Assign(sector)) return false;
        if (!reader.ReadNTFSVolumeLabel(0, dbr, text)) return false;
    } else if (fsType == kFsExt2 || fsType == kFsExt3) {
        CExt2Volume ext2(volume, 0);
        // The type found must equal the one asked for: EXT3 found when EXT2 was asked gives false,
        // with label untouched.
        if (ext2.GetFsType() != static_cast<FileSystemType>(fsType)) return false;
        ext2.CopyLabel(label, kVolumeLabelSize);
        return true;
    } else {
        return false;
    }
    CopyVolumeLabel(text, label);
    return true;
}

void CopyVolumeLabel(const std::string& text, char* out) {
    // One byte stays free for the NUL: 150 bytes of text are cut to 99 and out[99] becomes 0.
    const size_t n = text.size() < kVolumeLabelSize - 1 ? text.size() : kVolumeLabelSize - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}
