// The volume probes over a device: the opener table's probes, with the labels the label readers find.
#include "CVolumeProbe.h"

#include <cstring>
#include <string>

#include "engine/fat/CFATDBR.h"
#include "engine/ntfs/CNTFSDBR.h"
#include "storage/partition/CVolumeLabelReader.h"

// Probes one start sector for a file system and keeps the type, size and label found. The
// constructor does the work: the opener's probe gives an identity, whose boot sector then leads
// the FAT and NTFS label readers to the label, while ext2 brings its label along. ProbeVolumes
// makes one such object for each table entry, and FirstRecognizedVolume chooses among them.
CVolumeProbe::CVolumeProbe(const FileSystemProbe& opener, IStorageDevice* device, uint64_t startSector) {
    const VolumeIdentity id = opener.probe(device, startSector);
    m_type = id.type;
    m_totalSectors = id.totalSectors;
    std::string label;
    switch (opener.family) {
        case FileSystemFamily::kFat: {
            const CFATDBR dbr(id.bootSector);
            if (m_type != kFsUnknown && CVolumeLabelReader(device).FindVolumeLabel(startSector, dbr, label)) {
                CopyVolumeLabel(label, m_label);
            }
            break;
        }
        case FileSystemFamily::kNtfs: {
            CNTFSDBR dbr;
            // The order matters: the label reader takes its positions from dbr, so Assign must
            // have succeeded first.
            if (m_type != kFsUnknown && dbr.Assign(id.bootSector) &&
                CVolumeLabelReader(device).ReadNTFSVolumeLabel(startSector, dbr, label)) {
                CopyVolumeLabel(label, m_label);
            }
            break;
        }
        case FileSystemFamily::kExt2:
            CopyVolumeLabel(id.label, m_label);
            break;
    }
}

void CVolumeProbe::CopyLabel(char* buffer, uint32_t length) {
    if (buffer == nullptr) return;
    // Copies the smaller of the two sizes; in a longer buffer the bytes past kVolumeLabelSize stay
    // as they were.
    std::memcpy(buffer, m_label, length < kVolumeLabelSize ? length : kVolumeLabelSize);
}

CNtfsVolumeAnalyze::CNtfsVolumeAnalyze(IStorageDevice* device, uint64_t startSector)
    : CVolumeProbe(FileSystemProbeOf(FileSystemFamily::kNtfs), device, startSector) {}

CFatVolumeAnalyze::CFatVolumeAnalyze(IStorageDevice* device, uint64_t startSector)
    : CVolumeProbe(FileSystemProbeOf(FileSystemFamily::kFat), device, startSector) {}

CExt2Volume::CExt2Volume(IStorageDevice* device, uint64_t startSector)
    : CVolumeProbe(FileSystemProbeOf(FileSystemFamily::kExt2), device, startSector) {}

VolumeProbeList ProbeVolumes(IStorageDevice* device, uint64_t startSector) {
    VolumeProbeList probes;
    for (const FileSystemProbe& opener : FileSystemProbes()) {
        probes.push_back(std::make_unique<CVolumeProbe>(opener, device, startSector));
    }
    return probes;
}

// Table order decides when several probes recognize the sector. When none does, the last probe is
// returned with its unknown type, so null means an empty list. The list keeps ownership, and the
// pointer is valid only while it lives.
IVolume* FirstRecognizedVolume(const VolumeProbeList& probes) {
    for (const auto& probe : probes) {
        if (probe->GetFsType() != kFsUnknown) return probe.get();
    }
    return probes.empty() ? nullptr : probes.back().get();
}
