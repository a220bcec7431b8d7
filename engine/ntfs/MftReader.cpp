// Finds a volume's own $MFT from its boot sector and reads the master file table chunk by chunk.
#include "MftReader.h"

#include <algorithm>
#include <cinttypes>
#include <vector>

#include "CNTFSDBR.h"
#include "FileRecordView.h"
#include "MultiRecordFile.h"
#include "engine/model/SectorSalvage.h"
#include "platform/CheckedMath.h"
#include "platform/Log.h"
#include "storage/device/IStorageDevice.h"

namespace {

constexpr uint32_t kMaxSectorsPerRecord = 16;
constexpr size_t kExtensionRecordBytes = 1024;

// Disk sector of a cluster, or -1 when it cannot be one.
int64_t ClusterSector(int64_t lcn, uint32_t spc, int64_t start) {
    if (lcn < 0 || start < 0) return -1;
    const auto s = velta::CheckedMul(static_cast<uint64_t>(lcn), spc);
    const auto t = s ? velta::CheckedAdd(*s, static_cast<uint64_t>(start)) : std::nullopt;
    return t && *t <= INT64_MAX ? static_cast<int64_t>(*t) : -1;
}

// The $MFT's own runs spread over extension records: each pass places the references the runs found so far can
// map, so a list whose later extents hold the earlier records' positions still resolves.
void CollectRunsThroughAttributeList(IStorageDevice* device, uint8_t* record, size_t length, uint32_t spr,
                                     uint32_t spc, int64_t start, NTFSRunList& runs) {
    {
        const FileRecordView view(record, length, false);
        CollectDataRuns(view.Data(), view.Length(), runs, false, nullptr);
    }
    std::vector<ExtensionRecordRef> refs =
        ReadAttributeListReferences(record, length, static_cast<uint64_t>(start), spc, device);
    std::erase_if(refs, [](const ExtensionRecordRef& r) { return r.recordNumber == 0; });
    bool removed = true;
    while (removed && !refs.empty()) {
        removed = false;
        for (auto it = refs.begin(); it != refs.end();) {
            const int64_t sector = RecordNumberToSector(it->recordNumber, spc, start, runs, spr);
            if (sector == -1) {
                ++it;
                continue;
            }
            uint8_t extension[kExtensionRecordBytes];
            if (device->ReadSectors(extension, static_cast<uint64_t>(sector), 2)) {
                const FileRecordView view(extension, kExtensionRecordBytes, false);
                if (view.IsValid()) CollectDataRuns(view.Data(), view.Length(), runs, false, nullptr);
            }
            it = refs.erase(it);
            removed = true;
        }
    }
    runs.SortByVcn();
}

// The chunk buffer of ReadMftRecords: sectors of the runs gather until a chunk is full, and every buffered sector
// keeps its own disk sector (-1: none), so a record that straddles two runs is still read whole.
class MftChunkReader {
public:
    MftChunkReader(IStorageDevice* device, uint32_t spr, uint32_t spc, int64_t partitionStart,
                   const MftReadHooks& hooks)
        : m_device(device), m_spr(spr), m_spc(spc), m_start(partitionStart), m_hooks(hooks),
          m_deviceSectors(device->GetTotalSectors()), m_chunk(kMftChunkSectors * 512),
          m_places(kMftChunkSectors, -1) {}

    // What of the run lies on the device is read; the rest (a hole, or past the end) holds no records, yet the
    // table's numbering goes on past it. False once the reading stops, or the device went away.
    bool ReadRun(const NTFSRun& run) {
        if (m_stop) return false;
        if (run.length <= 0) return true;
        const __int128 runSectors = static_cast<__int128>(run.length) * m_spc;
        const int64_t first = ClusterSector(run.lcn, m_spc, m_start);
        __int128 readable = 0;
        if (first >= 0 && static_cast<uint64_t>(first) < m_deviceSectors) {
            const uint64_t left = m_deviceSectors - static_cast<uint64_t>(first);
            readable = std::min<__int128>(runSectors, static_cast<__int128>(left));
        }
        for (__int128 done = 0; done < readable && !m_stop;) {
            if (m_hooks.cancelled && m_hooks.cancelled()) {
                m_stop = true;
                break;
            }
            // A device that went away gives nothing more: the records read before it are still taken.
            if (m_device->GoneAtSector()) return false;
            const uint32_t piece =
                static_cast<uint32_t>(std::min<__int128>(readable - done, kMftChunkSectors - m_filled));
            ReadPiece(static_cast<uint64_t>(first) + static_cast<uint64_t>(done), piece);
            done += piece;
        }
        if (m_stop) return false;
        if (readable < runSectors) {
            // End the chunk at the unreadable part and skip the gap.
            if (m_filled > 0) Flush(m_filled);
            const __int128 next = static_cast<__int128>(m_chunkIndex) + (runSectors - readable);
            if (next > INT64_MAX) return false;
            m_chunkIndex = static_cast<int64_t>(next);
        }
        return true;
    }

    void Finish() {
        if (!m_stop && m_filled > 0) Flush(m_filled);
    }
    int64_t ChunksDone() const { return m_chunksDone; }

private:
    // A sector that cannot be read is zeroed and placeless, so only the records on it are lost.
    void ReadPiece(uint64_t at, uint32_t piece) {
        uint8_t* into = m_chunk.data() + m_filled * 512u;
        ReadSectorsKeepingReadable(m_device, into, at, piece, &m_unreadable);
        for (uint32_t i = 0; i < piece; ++i) m_places[m_filled + i] = m_unreadable[i] ? -1 : static_cast<int64_t>(at + i);
        m_filled += piece;
        if (m_filled == kMftChunkSectors) {
            Flush(m_filled);
            ++m_chunksDone;
            if (m_hooks.chunkDone && !m_hooks.chunkDone(m_chunksDone)) m_stop = true;
        }
    }

    void Process(uint32_t count) {
        for (uint32_t p = 0; p < count; p += m_spr) {
            const uint32_t span = std::min(m_spr, count - p);
            const auto places = m_places.begin() + p;
            if (std::any_of(places, places + span, [](int64_t s) { return s < 0; })) continue;
            uint8_t* record = m_chunk.data() + p * 512u;
            const size_t length = span * 512u;
            if (length >= 1024) {
                const FileRecordView view(record, length, false);
                if (IsSystemFile(view)) continue;
            }
            if (!IsValidFileRecord(record, length) || IsExtensionRecord(record, length)) continue;
            if (m_hooks.visit) m_hooks.visit(MftRecordSlot{record, length, m_places[p], (m_chunkIndex + p) / m_spr});
        }
    }

    // Places are reset after every chunk, so a failed read can never leave the last chunk's records behind.
    void Flush(uint32_t count) {
        Process(count);
        m_chunkIndex += count;
        m_filled = 0;
        std::fill(m_places.begin(), m_places.end(), -1);
    }

    IStorageDevice* m_device;
    uint32_t m_spr;
    uint32_t m_spc;
    int64_t m_start;
    const MftReadHooks& m_hooks;
    uint64_t m_deviceSectors;
    std::vector<uint8_t> m_chunk;
    std::vector<int64_t> m_places;
    std::vector<bool> m_unreadable;  // of the last piece read
    uint32_t m_filled = 0;
    int64_t m_chunkIndex = 0;  // MFT sector index of the chunk's first place
    int64_t m_chunksDone = 0;
    bool m_stop = false;
};

}  // namespace

velta::Status LoadMftLocationAt(IStorageDevice* device, int64_t sector, uint32_t sectorsPerRecord,
                                uint32_t sectorsPerCluster, int64_t partitionStart, MftLocation& location) {
    using velta::ParseError;
    if (device == nullptr || sector < 0 || sectorsPerRecord == 0 || sectorsPerRecord > kMaxSectorsPerRecord ||
        sectorsPerCluster == 0) {
        return ParseError::BadGeometry;
    }
    uint8_t record[kMaxSectorsPerRecord * 512];
    const size_t length = sectorsPerRecord * 512u;
    if (!device->ReadSectors(record, static_cast<uint64_t>(sector), sectorsPerRecord)) return ParseError::ReadFailure;
    if (!IsValidFileRecord(record, length) || !IsNamedSystemFile(record, length, u"$MFT")) {
        return ParseError::BadSignature;
    }

    {
        const FileRecordView view(record, length, false);
        if (!view.Find(ntfs::kAttrAttributeList, 0)) {
            if (!location.FillFromRecord(view, sector)) return ParseError::Corrupt;
            return velta::Ok();
        }
    }
    LogInfo("MFT file record has 0x20 attribute, MFT start sector is %" PRId64 "\n", sector);
    location.SetRecordSector(sector);
    CollectRunsThroughAttributeList(device, record, length, sectorsPerRecord, sectorsPerCluster, partitionStart,
                                    location.GetRuns());
    return velta::Ok();
}

velta::Status LocateMft(IStorageDevice* device, const CNTFSDBR& boot, int64_t partitionStart, MftLocation& location) {
    const uint32_t spr = boot.GetFileRecordSize() / 512;
    const uint32_t spc = boot.GetSectorsPerCluster();
    velta::Status outcome = velta::ParseError::BadGeometry;
    for (const int64_t lcn : {boot.GetMftLcn(), boot.GetMftMirrLcn()}) {
        MftLocation attempt;
        const int64_t sector = ClusterSector(lcn, spc, partitionStart);
        outcome = sector >= 0 ? LoadMftLocationAt(device, sector, spr, spc, partitionStart, attempt)
                              : velta::Status(velta::ParseError::BadGeometry);
        if (outcome) {
            location = std::move(attempt);
            return outcome;
        }
    }
    return outcome;
}

int64_t CountMftChunks(const NTFSRunList& mftRuns, uint32_t sectorsPerCluster) {
    const __int128 sectors = static_cast<__int128>(mftRuns.GetTotalClusters()) * sectorsPerCluster;
    return sectors <= 0 ? 0 : static_cast<int64_t>(std::min<__int128>(sectors / kMftChunkSectors, INT64_MAX));
}

int64_t ReadMftRecords(IStorageDevice* device, const NTFSRunList& mftRuns, uint32_t sectorsPerRecord,
                       uint32_t sectorsPerCluster, int64_t partitionStart, const MftReadHooks& hooks) {
    if (device == nullptr || sectorsPerRecord == 0 || sectorsPerRecord > kMaxSectorsPerRecord || sectorsPerCluster == 0) {
        return 0;
    }
    MftChunkReader reader(device, sectorsPerRecord, sectorsPerCluster, partitionStart, hooks);
    for (const NTFSRun& run : mftRuns.Runs()) {
        if (!reader.ReadRun(run)) break;
    }
    reader.Finish();
    return reader.ChunksDone();
}
