// Walks the cylinder starts of a disk, then its 1 MiB boundaries, and reports the FAT, NTFS and Ext2 partitions
// whose boot records it meets.
#include "LostPartitionSearcher.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "CVolumeLabelReader.h"
#include "engine/fat/CFATDBR.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/ntfs/CNTFSDBR.h"
#include "engine/ntfs/FileRecordView.h"
#include "platform/ByteReader.h"
#include "platform/CheckedMath.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "storage/device/CDiskDevice.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"

namespace {

constexpr uint32_t kSectorBytes = 512;
constexpr uint64_t kTrackSectors = 63;
// The probes behind a cylinder start; the first two are always read, the others when they lie inside the device.
constexpr uint64_t kCylinderProbes[] = {0, kTrackSectors, 1024, 2048, 4096};
// Partitioning tools have placed partitions on 1 MiB boundaries for many years; few of those are cylinder starts.
constexpr uint64_t kAlignmentSectors = 2048;
constexpr uint32_t kDefaultHeads = 255;
constexpr uint32_t kAlternateHeads = 240;

// NTFS boot sector fields.
constexpr size_t kNtfsTotalSectors = 40;
constexpr size_t kNtfsMftLcn = 48;
constexpr size_t kNtfsSerial = 72;
// The four first MFT records, in order; only 1024-byte records are looked at.
constexpr uint32_t kNtfsRecordBytes = 1024;
constexpr uint32_t kNtfsRecordsChecked = 4;
constexpr const char16_t* kNtfsFirstRecords[kNtfsRecordsChecked] = {u"$MFT", u"$MFTMirr", u"$LogFile", u"$Volume"};

// Ext2 superblock, 1024 bytes behind the partition's start.
constexpr uint64_t kExt2SuperblockSector = 2;
constexpr size_t kExt2InodesCount = 0;
constexpr size_t kExt2BlocksCount = 4;
constexpr size_t kExt2FirstDataBlock = 20;
constexpr size_t kExt2LogBlockSize = 24;
constexpr size_t kExt2BlocksPerGroup = 32;
constexpr size_t kExt2InodesPerGroup = 40;
constexpr size_t kExt2Magic = 56;
constexpr size_t kExt2RevLevel = 76;
constexpr size_t kExt2BlockGroupNr = 90;
constexpr size_t kExt2FeatureCompat = 92;
constexpr size_t kExt2VolumeName = 120;
constexpr size_t kExt2VolumeNameBytes = 16;
constexpr uint16_t kExt2MagicValue = 0xEF53;
constexpr uint32_t kExt2HasJournal = 0x4;
constexpr uint32_t kExt2MaxLogBlockSize = 6;  // 64 KiB blocks

// The record's common part: the sectors (the disk's count when the file system gives none or more than the disk
// has), a new window over the partition, the type and the label.
bool FillRecord(IStorageDevice* disk, uint64_t position, uint64_t fsSectors, uint64_t windowSectors, uint32_t type,
                const std::string& label, FoundPartition* out) {
    const uint64_t total = disk->GetTotalSectors();
    auto* window = new CBasicPartitionDevice(disk, position, windowSectors);
    out->start = position;
    out->sectors = fsSectors == 0 || fsSectors > total ? total : fsSectors;
    out->partitionDevice = window;
    out->fileSystemType = type;
    std::memset(out->label, 0, sizeof out->label);
    std::memcpy(out->label, label.data(), std::min(label.size(), sizeof out->label - 1));
    return true;
}

// Such a start of the 240-head walk is one of the 255-head walk's as well.
bool SkipsCylinder(IPartitionSearchAlgorithm& walk, uint64_t start) {
    return walk.IsAlternateGeometry() && start % kDefaultHeads == 0;
}

bool SameNtfsVolume(const uint8_t* a, const uint8_t* b) {
    velta::ByteReader x(a, kSectorBytes), y(b, kSectorBytes);
    return x.le64(kNtfsTotalSectors) == y.le64(kNtfsTotalSectors) && x.le64(kNtfsSerial) == y.le64(kNtfsSerial) &&
           x.le64(kNtfsMftLcn) == y.le64(kNtfsMftLcn);
}

// The four first records at lcn: valid FILE records named $MFT, $MFTMirr, $LogFile and $Volume.
bool HasNtfsFirstRecords(IStorageDevice* disk, uint64_t position, uint64_t lcn, uint32_t spc) {
    const auto offset = velta::CheckedMul(lcn, static_cast<uint64_t>(spc));
    const auto sector = offset ? velta::CheckedAdd(position, *offset) : std::nullopt;
    if (!sector) return false;
    uint8_t records[kNtfsRecordsChecked * kNtfsRecordBytes];
    if (!disk->ReadSectors(records, *sector, sizeof records / kSectorBytes)) return false;
    for (uint32_t i = 0; i < kNtfsRecordsChecked; ++i) {
        uint8_t* record = records + i * kNtfsRecordBytes;
        if (!IsValidFileRecord(record, kNtfsRecordBytes) || !IsNamedSystemFile(record, kNtfsRecordBytes, kNtfsFirstRecords[i]))
            return false;
    }
    return true;
}

}  // namespace

bool CPartitionFATSearchController::CheckSector(const uint8_t* sector, uint64_t position, FoundPartition* out) {
    if (m_disk == nullptr) return false;
    CFATDBR dbr(sector);
    if (!dbr.IsValid()) return false;
    const auto fat = velta::CheckedAdd(position, static_cast<uint64_t>(dbr.GetFirstFATSector()));
    uint8_t table[kSectorBytes];
    if (!fat || !m_disk->ReadSectors(table, *fat, 1) || !HasFATStartSignature(table)) return false;
    std::string label;
    CVolumeLabelReader(m_disk).FindVolumeLabel(position, dbr, label);
    return FillRecord(m_disk, position, dbr.GetTotalSectors(), dbr.GetTotalSectors(), dbr.GetType(), label, out);
}

bool CPartitionNTFSSearchController::CheckSector(const uint8_t* sector, uint64_t position, FoundPartition* out) {
    if (m_disk == nullptr || !CNTFSDBR::HasNTFSSignature(sector) || !CNTFSDBR::IsValidSector(sector)) return false;
    CNTFSDBR dbr;
    dbr.Assign(sector);
    const uint64_t total = dbr.GetTotalSectors();
    // A backup boot sector at the end of a partition found at its start is no partition of its own.
    if (total != 0 && position >= total) {
        uint8_t earlier[kSectorBytes];
        if (m_disk->ReadSectors(earlier, position - total, 1) && CNTFSDBR::IsValidSector(earlier) &&
            SameNtfsVolume(sector, earlier))
            return false;
    }
    // Four records of the size inspected, read into a buffer of that size: other record sizes are not looked at.
    if (dbr.GetFileRecordSize() != kNtfsRecordBytes || dbr.GetMftLcn() < 0 || dbr.GetMftMirrLcn() < 0) return false;
    const uint32_t spc = dbr.GetSectorsPerCluster();
    if (!HasNtfsFirstRecords(m_disk, position, static_cast<uint64_t>(dbr.GetMftLcn()), spc) &&
        !HasNtfsFirstRecords(m_disk, position, static_cast<uint64_t>(dbr.GetMftMirrLcn()), spc))
        return false;
    std::string label;
    CVolumeLabelReader(m_disk).ReadNTFSVolumeLabel(position, dbr, label);
    return FillRecord(m_disk, position, total, total, kFsNtfs, label, out);
}

bool CPartitionEXT2SearchController::CheckSector(const uint8_t*, uint64_t position, FoundPartition* out) {
    if (m_disk == nullptr) return false;
    const auto at = velta::CheckedAdd(position, kExt2SuperblockSector);
    uint8_t sb[2 * kSectorBytes];
    if (!at || !m_disk->ReadSectors(sb, *at, 2)) return false;
    velta::ByteReader r(sb, sizeof sb);
    const uint32_t logBlock = r.le32(kExt2LogBlockSize);
    if (r.le16(kExt2Magic) != kExt2MagicValue || logBlock > kExt2MaxLogBlockSize) return false;
    // The fields any formatter sets: a strict test, since a stray magic would report a partition.
    const uint64_t blockBytes = 1024ull << logBlock;
    if (r.le32(kExt2InodesCount) == 0 || r.le32(kExt2BlocksCount) == 0 || r.le32(kExt2BlocksPerGroup) == 0 ||
        r.le32(kExt2InodesPerGroup) == 0 || r.le32(kExt2RevLevel) > 1 ||
        r.le32(kExt2FirstDataBlock) != (blockBytes == 1024 ? 1u : 0u))
        return false;
    // A backup superblock names its group; with 1 KiB blocks it lies 1024 bytes behind a 1 MiB boundary, just as
    // the main one does, and is no partition of its own.
    if (r.le16(kExt2BlockGroupNr) != 0) return false;
    const uint64_t fsSectors = r.le32(kExt2BlocksCount) * (blockBytes / kSectorBytes);
    const uint32_t type = (r.le32(kExt2FeatureCompat) & kExt2HasJournal) ? kFsExt3 : kFsExt2;
    const char* name = reinterpret_cast<const char*>(sb + kExt2VolumeName);
    const std::string label(name, strnlen(name, kExt2VolumeNameBytes));
    const uint64_t total = m_disk->GetTotalSectors();
    const uint64_t sectors = fsSectors == 0 || fsSectors > total ? total : fsSectors;
    return FillRecord(m_disk, position, sectors, sectors, type, label, out);
}

LostPartitionSearcher::LostPartitionSearcher()
    : m_record(std::make_unique<FoundPartition>()), m_sector(std::make_unique<uint8_t[]>(kSectorBytes)) {}

LostPartitionSearcher::~LostPartitionSearcher() = default;

void LostPartitionSearcher::SetDevice(IStorageDevice* device) {
    m_device = device;
    m_totalSectors = device != nullptr ? device->GetTotalSectors() : 0;
}

void LostPartitionSearcher::AddAlgorithms(uint32_t heads) {
    m_algorithms.push_back(std::make_unique<CPartitionSearchAccordingTo255Head>(m_totalSectors));
    if (heads == kAlternateHeads) m_algorithms.push_back(std::make_unique<CPartitionSearchAccordingTo240Head>(m_totalSectors));
}

bool LostPartitionSearcher::DeviceGone() const { return m_device != nullptr && m_device->GoneAtSector().has_value(); }

bool LostPartitionSearcher::ProbeAt(uint64_t position) {
    if (m_device == nullptr || DeviceGone() || !m_device->ReadSectors(m_sector.get(), position, 1)) return false;
    for (IPartitionFileSystemSearchController* checker : m_checkers) {
        if (checker->CheckSector(m_sector.get(), position, m_record.get())) return true;
    }
    return false;
}

bool LostPartitionSearcher::IsCylinderProbe(uint64_t position) {
    for (auto& a : m_algorithms) {
        const uint64_t perCylinder = a->GetSectorsPerCylinder();
        for (uint64_t offset : kCylinderProbes) {
            if (position < offset || (position - offset) % perCylinder != 0) continue;
            const uint64_t start = position - offset;
            if (start / perCylinder < a->GetCylinderCount() && !SkipsCylinder(*a, start) && position < m_totalSectors)
                return true;
        }
    }
    return false;
}

void LostPartitionSearcher::SearchAll() {
    IPartitionSearchCallback* cb = m_callback;
    for (IPartitionFileSystemSearchController* c : m_checkers) c->SetDevice(m_device);
    for (IPartitionFileSystemSearchController* c : m_checkers) c->BeginSearch();
    // Every boundary below the end is one step, also the ones a cylinder walk has already probed.
    const uint64_t boundaries = m_totalSectors / kAlignmentSectors + (m_totalSectors % kAlignmentSectors != 0);
    uint64_t range = boundaries;
    for (auto& a : m_algorithms) range += a->GetCylinderCount();
    if (cb != nullptr) {
        cb->SetRange(0, range);
        cb->SetStep(1);
    }
    auto report = [&](uint64_t position) {
        if (!ProbeAt(position)) return;
        // The receiver copies the record and owns its window from then on.
        if (cb != nullptr) cb->AddFoundPartition(m_record.get());
        else delete m_record->partitionDevice;
        m_record->partitionDevice = nullptr;
    };
    // One step of the range; false once the user has cancelled.
    auto step = [&] {
        if (IsCancelledBy(cb)) return false;
        if (cb != nullptr) {
            cb->StepIt();
            cb->PumpMessages();
        }
        return true;
    };
    // A device that stopped answering ends both walks: the partitions met before it went are kept.
    for (auto& a : m_algorithms) {
        const uint64_t cylinders = a->GetCylinderCount();
        for (uint64_t j = 0; j < cylinders && !DeviceGone(); ++j) {
            if (!step()) {
                m_done.store(1);
                return;
            }
            const uint64_t p = a->NextCylinderStart();
            if (SkipsCylinder(*a, p)) continue;
            report(p);
            if (cb != nullptr) cb->PumpMessages();
            report(p + kTrackSectors);
            for (uint64_t offset : std::span(kCylinderProbes).subspan(2)) {
                if (p + offset < m_totalSectors) report(p + offset);
            }
        }
    }
    // Then each boundary once: one the cylinder walks have read is not read again.
    for (uint64_t k = 0; k < boundaries && !DeviceGone(); ++k) {
        if (!step()) {
            m_done.store(1);
            return;
        }
        const uint64_t p = k * kAlignmentSectors;
        if (!IsCylinderProbe(p)) report(p);
    }
    for (IPartitionFileSystemSearchController* c : m_checkers) c->EndSearch();
    m_done.store(1);
}

bool LostPartitionSearcher::Run(IPartitionSearchCallback* callback, const velta::JobRunner& runner) {
    m_callback = callback;
    m_done.store(0);
    return velta::RunJob(runner, [this] { SearchAll(); });
}

uint32_t TracksPerCylinderOf(IStorageDevice* device) {
    if (auto* disk = dynamic_cast<CDiskDevice*>(device)) return disk->GetTracksPerCylinder();
    if (auto* image = dynamic_cast<CImageFileDeviceWithDecompress*>(device)) return image->ReadTracksPerCylinder();
    return kDefaultHeads;
}
