// The NTFS and FAT volume probes over a device.
#include "CVolumeProbe.h"

#include <cstring>
#include <new>
#include <string>

#include "engine/ext2/CExt2FileSystem.h"
#include "engine/ext2/Ext2Errors.h"
#include "engine/fat/CFATDBR.h"
#include "storage/partition/CVolumeLabelReader.h"
#include "engine/ntfs/CNTFSDBR.h"

namespace {

constexpr uint64_t kFatProbeSectors = 4;

}  // namespace

void CVolumeProbe::CopyLabel(char* buffer, uint32_t length) {
    if (buffer == nullptr) return;
    std::memcpy(buffer, m_label, length < kVolumeLabelSize ? length : kVolumeLabelSize);
}

CNtfsVolumeAnalyze::CNtfsVolumeAnalyze(IStorageDevice* device, uint64_t startSector) {
    uint8_t sector[kSectorSize];
    CNTFSDBR dbr;
    if (device == nullptr || !device->ReadSectors(sector, startSector, 1) || !dbr.Assign(sector)) return;
    m_type = kFsNtfs;
    m_totalSectors = dbr.GetTotalSectors();
    std::string label;
    if (CVolumeLabelReader(device).ReadNTFSVolumeLabel(startSector, dbr, label)) CopyVolumeLabel(label, m_label);
}

CFatVolumeAnalyze::CFatVolumeAnalyze(IStorageDevice* device, uint64_t startSector) {
    uint8_t sectors[kFatProbeSectors * kSectorSize];
    if (device == nullptr || !device->ReadSectors(sectors, startSector, kFatProbeSectors)) return;
    const CFATDBR dbr(sectors);
    if (!dbr.IsValid()) return;
    m_type = static_cast<FileSystemType>(dbr.GetType());
    m_totalSectors = dbr.GetTotalSectors();
    std::string label;
    if (CVolumeLabelReader(device).FindVolumeLabel(startSector, dbr, label)) CopyVolumeLabel(label, m_label);
}

CExt2Volume::CExt2Volume(IStorageDevice* device, uint64_t startSector) {
    if (device == nullptr) return;
    RunExt2Step(
        [&] {
            const CExt2FileSystem fs(device, startSector + ext2fmt::kPrimarySuperBlockSector);
            const CExt2SuperBlock& sb = fs.SuperBlock();
            m_type = sb.IsExt3() ? kFsExt3 : kFsExt2;
            m_totalSectors = static_cast<uint64_t>(sb.BlockSize()) * sb.BlockCount() / kSectorSize;
            CopyVolumeLabel(sb.VolumeName(), m_label);
        },
        false);
}

VolumeProbeList ProbeVolumes(IStorageDevice* device, uint64_t startSector) {
    VolumeProbeList probes;
    if (IVolume* ntfs = new (std::nothrow) CNtfsVolumeAnalyze(device, startSector)) probes.emplace_back(ntfs);
    if (IVolume* fat = new (std::nothrow) CFatVolumeAnalyze(device, startSector)) probes.emplace_back(fat);
    if (IVolume* ext2 = new (std::nothrow) CExt2Volume(device, startSector)) probes.emplace_back(ext2);
    return probes;
}

IVolume* FirstRecognizedVolume(const VolumeProbeList& probes) {
    for (const auto& probe : probes) {
        if (probe->GetFsType() != kFsUnknown) return probe.get();
    }
    return probes.empty() ? nullptr : probes.back().get();
}
