// Reads volume labels from FAT and exFAT root directories and from the NTFS $Volume record.
#include "CVolumeLabelReader.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/fat/CFATDBR.h"
#include "engine/fat/FATDirEntry.h"
#include "engine/fat/FatFormat.h"
#include "engine/ntfs/CNTFSDBR.h"
#include "engine/ntfs/MultiRecordFile.h"
#include "engine/ntfs/NtfsFormat.h"
#include "platform/ByteReader.h"
#include "platform/CheckedMath.h"

using velta::ByteReader;
using namespace fatfmt;

namespace {

// Finds a volume's label by reading its root directory or file record straight from the device.
// FAT12 and FAT16 roots are read as a fixed run of sectors, FAT32 and exFAT roots by following the
// FAT from the root cluster; both paths hand cluster-sized pieces to one scanner and stop at the
// first label. NTFS goes its own way, working out from boot sector fields where a single record
// lies.
constexpr uint64_t kMaxExFatClusterBytes = 0x20001FF;
// Larger FAT32 entries, such as the bad-cluster mark 0x0FFFFFF7 and the end marks from 0x0FFFFFF8,
// end the walk.
constexpr uint32_t kFat32ChainMax = 0x0FFFFFEF;
constexpr uint32_t kEntriesPerFatSector = 128;

}  // namespace

bool CVolumeLabelReader::FindVolumeLabel(uint64_t partitionStart, const CFATDBR& dbr, std::string& out) {
    // The label search needs the layout's shape only (see FatLayoutCheck).
    const velta::Result<FatLayout> layout = ReadFatLayout(dbr, partitionStart, FatLayoutCheck::Shape);
    if (!layout) return false;
    switch (layout->Type()) {
        case kFsFat12: case kFsFat16: return ScanRootRegionForLabel(layout.value(), out);
        case kFsFat32: case kFsExFat: return ScanRootChainForLabel(layout.value(), out);
        default: return false;
    }
}

// False covers a failed read as well as a piece without a label; both callers then go on to the
// next piece.
bool CVolumeLabelReader::ScanClusterForLabel(uint64_t sector, const FatLayout& layout, std::string& out) {
    const uint32_t spc = layout.SectorsPerCluster();
    const uint64_t bytes = layout.ClusterBytes();
    // Checked before the allocation, because the buffer's size comes from the volume's own boot
    // sector.
    if (m_device == nullptr || spc == 0 || (layout.IsExFAT() && bytes > kMaxExFatClusterBytes)) return false;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[bytes]);
    if (!m_device->ReadSectors(buffer.get(), sector, spc)) return false;
    for (uint64_t offset = 0; offset + kEntryBytes <= bytes; offset += kEntryBytes) {
        const uint8_t* entry = buffer.get() + offset;
        if (layout.IsExFAT()) {
            ExFATDirEntry e(entry);
            if (e.IsVolumeLabel() && e.GetLabel(out)) return true;
            continue;
        }
        FATDirEntry e(entry);
        // A FAT entry that fails this check ends the piece, while the exFAT branch above passes
        // over entries it cannot use.
        if (!e.IsValidEntry(false)) return false;
        if (e.IsDeleted() || !e.IsVolumeLabel()) continue;
        // A zero first byte marks the end of a FAT directory, so such an entry is not taken for a
        // label whatever its attributes say.
        if (entry[0] == 0) return false;
        e.FormatShortName(out, true);
        return true;
    }
    return false;
}

bool CVolumeLabelReader::ScanRootRegionForLabel(const FatLayout& layout, std::string& out) {
    const uint32_t spc = layout.SectorsPerCluster();
    const uint32_t rootSectors = layout.RootSectors();
    // With no root sectors, rootSectors - 1 below would wrap to the largest uint32_t.
    if (spc == 0 || rootSectors == 0) return false;
    // Cluster-sized pieces, so the last may reach into the data area.
    for (uint32_t i = 0; i <= (rootSectors - 1) / spc; ++i) {
        if (ScanClusterForLabel(layout.RootSector() + static_cast<uint64_t>(i) * spc, layout, out)) return true;
    }
    return false;
}

bool CVolumeLabelReader::ScanRootChainForLabel(const FatLayout& layout, std::string& out) {
    const uint32_t spc = layout.SectorsPerCluster();
    if (m_device == nullptr || spc == 0) return false;
    const uint64_t windowEntries = static_cast<uint64_t>(kEntriesPerFatSector) * spc;
    std::unique_ptr<uint8_t[]> window(new uint8_t[static_cast<size_t>(spc) * kSectorBytes]);
    const bool exfat = layout.IsExFAT();
    // A root chain that loops would keep this probe (run on every device-list refresh) busy forever: each cluster
    // is scanned once, and the walk is never longer than the volume has clusters.
    std::unordered_set<uint32_t> visited;
    // No window has this number, since c has 32 bits, so the first pass always loads one.
    uint64_t loadedWindow = ~0ull;
    uint32_t c = layout.RootCluster();
    for (uint64_t steps = 0; steps <= layout.ClusterCount(); ++steps) {
        const bool inChain = exfat ? IsValidClusterNumber(c) : (c >= 2 && c <= kFat32ChainMax);
        // Tested before c is turned into a sector, so end marks and the reserved numbers 0 and 1
        // are never read as clusters.
        if (!inChain || !visited.insert(c).second) return false;
        if (ScanClusterForLabel(layout.ClusterToSector(c), layout, out)) return true;
        // With 8 sectors a cluster a window holds 1024 entries: cluster 2500 is entry 452 of
        // window 2, at byte 1808.
        const uint64_t w = c / windowEntries;
        if (w != loadedWindow) {
            // Without this part of the FAT the next cluster is unknown, so the walk ends here,
            // whereas an unreadable directory cluster is only passed over.
            if (!m_device->ReadSectors(window.get(), layout.FirstFATSector() + w * spc, spc)) return false;
            loadedWindow = w;
        }
        c = ByteReader(window.get(), static_cast<size_t>(spc) * kSectorBytes).le32((c % windowEntries) * 4);
    }
    return false;
}

bool CVolumeLabelReader::ReadNTFSVolumeLabel(uint64_t partitionStart, const CNTFSDBR& dbr, std::string& out) {
    out.clear();
    // A negative MFT cluster must be refused here, as the cast to unsigned below would make it a
    // huge number.
    if (m_device == nullptr || !dbr.HasUsableFileRecordSize() || dbr.GetMftLcn() < 0) return false;
    // $Volume is record 3, found as if the first records of the MFT were contiguous.
    const uint64_t recordSectors = dbr.GetFileRecordSize() / kSectorBytes;
    const auto mftSector = velta::CheckedMul(static_cast<uint64_t>(dbr.GetMftLcn()), dbr.GetSectorsPerCluster());
    // With the MFT at cluster 786432, 8 sectors a cluster and 1024-byte records, this is
    // partitionStart + 6291456 + 6.
    const auto sector = mftSector ? velta::CheckedAdd(*mftSector, partitionStart + 3 * recordSectors) : std::nullopt;
    if (!sector) return false;
    // ReadVolumeLabel gets a bare pointer without a length, so the buffer holds at least a
    // standard record, zero-filled past what is read.
    std::vector<uint8_t> record(std::max<size_t>(recordSectors * kSectorBytes, ntfs::kStandardRecordBytes), 0);
    if (!m_device->ReadSectors(record.data(), *sector, recordSectors)) return false;
    ReadVolumeLabel(record.data(), out);
    return true;
}
