// The writer's copy modes: plain runs, Ext2 holes, resident values and NTFS compression units.
#include "DataCopy.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Lznt1.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/IFileProperties.h"
#include "platform/CheckedMath.h"
#include "platform/FileOutput.h"
#include "storage/device/IStorageDevice.h"

using velta::OutputFile;

namespace {

constexpr uint32_t kChunkSectors = 128;
constexpr size_t kCopyBufferSize = kChunkSectors * kSectorSize;  // 64 KiB
constexpr int64_t kUnitClusters = 16;

int ReportBytes(IFileRecoverCallback* callback, uint64_t n) {
    if (callback != nullptr && CancelRequested(callback->BytesDone(n))) return kRecoverCancelled;
    return kRecoverDone;
}

// Reads count sectors into buffer; a failed read is retried sector by sector so that every sector that can be read
// is kept and the others are zeros.
void ReadSectorsSalvaging(RecoveryContext& ctx, uint8_t* buffer, uint64_t first, uint32_t count, CopyState& state) {
    if (ctx.device != nullptr && ctx.device->ReadSectors(buffer, first, count)) return;
    if (ctx.device == nullptr || first >= ctx.device->GetTotalSectors()) {
        std::memset(buffer, 0, static_cast<size_t>(count) * kSectorSize);
        state.unreadableSectors += count;
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* sector = buffer + static_cast<size_t>(i) * kSectorSize;
        if (!ctx.device->ReadSectors(sector, first + i, 1)) {
            std::memset(sector, 0, kSectorSize);
            ++state.unreadableSectors;
        }
    }
}

// The device sector of a run's cluster, or false when the run points nowhere on the device.
bool RunSector(const RecoveryContext& ctx, int64_t startCluster, uint64_t& out) {
    if (startCluster < 0 || ctx.cluster0Sector < 0) return false;
    const auto offset = velta::CheckedMul(static_cast<uint64_t>(startCluster), ctx.sectorsPerCluster);
    if (!offset) return false;
    const auto sector = velta::CheckedAdd(*offset, static_cast<uint64_t>(ctx.cluster0Sector));
    if (!sector) return false;
    out = *sector;
    return true;
}

// Bytes of count clusters, saturating: a run that long can only end by the file's size.
uint64_t ClusterBytes(const RecoveryContext& ctx, int64_t clusters) {
    if (clusters <= 0) return 0;
    const auto sectors = velta::CheckedMul(static_cast<uint64_t>(clusters), ctx.sectorsPerCluster);
    if (!sectors) return UINT64_MAX;
    const auto bytes = velta::CheckedMul(*sectors, kSectorSize);
    return bytes ? *bytes : UINT64_MAX;
}

// Plain and hole mode: each run in chunks of 128 sectors until remaining bytes are written.
int CopyRuns(RecoveryContext& ctx, IDataRunList* runs, OutputFile& out, uint64_t remaining, bool holeMode,
             CopyState& state) {
    auto buffer = std::make_unique<uint8_t[]>(kCopyBufferSize);
    for (DataRun* run = runs->GetFirstRun(); run != nullptr && remaining > 0; run = runs->GetNextRun()) {
        if (run->count <= 0) continue;
        const uint64_t runBytes = ClusterBytes(ctx, run->count);
        const bool hole = run->start == kSparseRunStart || (holeMode && run->start == 0);
        uint64_t first = 0;
        const bool mapped = !hole && RunSector(ctx, run->start, first);
        const uint64_t total = ctx.device != nullptr ? ctx.device->GetTotalSectors() : 0;
        if (hole || !mapped || first >= total) {
            // Nothing to read: the bytes are zeros, left as a hole in one step however long the run.
            const uint64_t n = std::min(runBytes, remaining);
            if (!hole) state.unreadableSectors += (n + kSectorSize - 1) / kSectorSize;
            if (!out.Skip(n)) return kRecoverFailed;
            remaining -= n;
            if (ReportBytes(ctx.callback, n) != kRecoverDone) return kRecoverCancelled;
            continue;
        }
        for (uint64_t done = 0; done < runBytes && remaining > 0;) {
            if (first + done / kSectorSize >= total) {
                // The rest of the run lies past the device's end.
                const uint64_t n = std::min(runBytes - done, remaining);
                state.unreadableSectors += (n + kSectorSize - 1) / kSectorSize;
                if (!out.Skip(n)) return kRecoverFailed;
                remaining -= n;
                if (ReportBytes(ctx.callback, n) != kRecoverDone) return kRecoverCancelled;
                break;
            }
            const uint64_t chunkBytes = std::min<uint64_t>(kCopyBufferSize, runBytes - done);
            const auto sectors = static_cast<uint32_t>((chunkBytes + kSectorSize - 1) / kSectorSize);
            ReadSectorsSalvaging(ctx, buffer.get(), first + done / kSectorSize, sectors, state);
            const uint64_t n = std::min(chunkBytes, remaining);
            if (!out.Write(buffer.get(), static_cast<size_t>(n))) return kRecoverFailed;
            remaining -= n;
            done += chunkBytes;
            if (ReportBytes(ctx.callback, n) != kRecoverDone) return kRecoverCancelled;
        }
    }
    return kRecoverDone;
}

// One compression unit: its pieces and how it is stored.
enum UnitClass { kUnitStored = 0, kUnitCompressed = 1, kUnitSparse = 2 };

struct UnitPiece {
    int64_t start;  // cluster, or -1 sparse
    int64_t count;
};

class CompressedCopy {
public:
    CompressedCopy(RecoveryContext& ctx, OutputFile& out, uint64_t remaining, CopyState& state)
        : m_ctx(ctx),
          m_out(out),
          m_remaining(remaining),
          m_state(state),
          m_in(std::make_unique<uint8_t[]>(kCopyBufferSize)),
          m_decoded(std::make_unique<uint8_t[]>(kCopyBufferSize)) {}

    int Run(IDataRunList* runs) {
        int64_t need = kUnitClusters;
        std::vector<UnitPiece> pending;
        bool firstRun = true;
        for (DataRun* run = runs->GetFirstRun(); run != nullptr && m_remaining > 0; run = runs->GetNextRun()) {
            if (!firstRun && IsCancelledBy(m_ctx.callback)) return kRecoverFailed;
            firstRun = false;
            if (run->count <= 0) continue;
            const bool sparse = run->start == kSparseRunStart;
            int64_t offset = 0;
            int64_t left = run->count;
            // A sparse run of many whole units is skipped in one step.
            if (sparse && need == kUnitClusters && left >= kUnitClusters) {
                const int64_t units = left / kUnitClusters;
                if (int r = SparseUnits(units); r != kRecoverDone) return r;
                offset = units * kUnitClusters;
                left -= offset;
            }
            while (left >= need && m_remaining > 0) {
                pending.push_back({sparse ? kSparseRunStart : run->start + offset, need});
                const UnitClass cls = !sparse ? kUnitStored : (need == kUnitClusters ? kUnitSparse : kUnitCompressed);
                if (int r = Unit(cls, pending); r != kRecoverDone) return r;
                pending.clear();
                offset += need;
                left -= need;
                need = kUnitClusters;
            }
            if (left > 0 && m_remaining > 0) {
                pending.push_back({sparse ? kSparseRunStart : run->start + offset, left});
                need -= left;
            }
        }
        if (!pending.empty() && m_remaining > 0) return Unit(kUnitStored, pending);
        return kRecoverDone;
    }

private:
    int Emit(const uint8_t* data, uint64_t length) {
        const uint64_t n = std::min(length, m_remaining);
        if (!m_out.Write(data, static_cast<size_t>(n))) return kRecoverFailed;
        m_remaining -= n;
        return ReportBytes(m_ctx.callback, n);
    }

    int SparseUnits(int64_t units) {
        const uint64_t n = std::min(ClusterBytes(m_ctx, units * kUnitClusters), m_remaining);
        if (!m_out.Skip(n)) return kRecoverFailed;
        m_remaining -= n;
        return ReportBytes(m_ctx.callback, n);
    }

    // Reads a piece's clusters to `to`; a piece that names no place on the device reads as zeros.
    void ReadPiece(const UnitPiece& piece, uint8_t* to) {
        const auto sectors = static_cast<uint32_t>(piece.count * m_ctx.sectorsPerCluster);
        uint64_t first = 0;
        if (!RunSector(m_ctx, piece.start, first)) {
            std::memset(to, 0, static_cast<size_t>(sectors) * kSectorSize);
            m_state.unreadableSectors += sectors;
            return;
        }
        ReadSectorsSalvaging(m_ctx, to, first, sectors, m_state);
    }

    int Unit(UnitClass cls, const std::vector<UnitPiece>& pieces) {
        const uint64_t clusterBytes = static_cast<uint64_t>(m_ctx.sectorsPerCluster) * kSectorSize;
        if (cls == kUnitSparse) return SparseUnits(1);
        if (cls == kUnitStored) {
            for (const UnitPiece& piece : pieces) {
                if (m_remaining == 0) break;
                const uint64_t bytes = static_cast<uint64_t>(piece.count) * clusterBytes;
                if (piece.start == kSparseRunStart) {
                    std::memset(m_in.get(), 0, static_cast<size_t>(bytes));
                } else {
                    ReadPiece(piece, m_in.get());
                }
                if (int r = Emit(m_in.get(), bytes); r != kRecoverDone) return r;
            }
            return kRecoverDone;
        }
        // The compressed clusters of the unit, one after another.
        size_t read = 0;
        for (const UnitPiece& piece : pieces) {
            if (piece.start <= 0) continue;
            ReadPiece(piece, m_in.get() + read);
            read += static_cast<size_t>(piece.count * clusterBytes);
        }
        const auto unitBytes = static_cast<size_t>(kUnitClusters * clusterBytes);
        std::memset(m_decoded.get(), 0, unitBytes);
        if (read >= 2 && m_in[0] == 0 && m_in[1] == 0) {
            std::memcpy(m_decoded.get(), m_in.get(), read);
        } else {
            Lznt1DecodeUnit(m_in.get(), read, m_decoded.get(), unitBytes, &m_state.damagedCompression);
        }
        // The unit stands for all its clusters, whatever its chunks gave.
        return Emit(m_decoded.get(), unitBytes);
    }

    RecoveryContext& m_ctx;
    OutputFile& m_out;
    uint64_t m_remaining;
    CopyState& m_state;
    std::unique_ptr<uint8_t[]> m_in;
    std::unique_ptr<uint8_t[]> m_decoded;
};

// A resident value is written whole from the FILE record.
WriteOutcome CopyResidentValue(RecoveryContext& ctx, CFileNode* node, OutputFile& out) {
    WriteOutcome outcome;
    if (ctx.readers.residentValue == nullptr) {
        outcome.reason = "the resident data could not be read";
        return outcome;
    }
    const velta::Result<std::vector<uint8_t>> value = ctx.readers.residentValue(ctx.device, node);
    if (!value) {
        outcome.reason = "the resident data could not be read";
    } else if (out.Write(value->data(), value->size())) {
        outcome.result = ReportBytes(ctx.callback, value->size());
    }
    return outcome;
}

WriteOutcome NoDataRuns(uint64_t size) {
    if (size == 0) return {kRecoverDone, {}};
    return {kRecoverFailed, "no data runs"};
}

}  // namespace

WriteOutcome CopyFileData(RecoveryContext& ctx, CFileNode* node, const IFileProperties& props, OutputFile& out,
                          uint64_t amount, CopyState& state) {
    const uint16_t attributes = props.GetAttributes();
    const auto size = static_cast<uint64_t>(props.GetFileSize());
    const std::unique_ptr<IDataRunList> runs(props.CreateDataRunList());
    if (props.GetFileSystemKind() == kFileSystemKindExt2 && (attributes & kAttrSparse) != 0) {
        if (runs == nullptr) return NoDataRuns(size);
        return {CopyRuns(ctx, runs.get(), out, amount, true, state), {}};
    }
    if (runs == nullptr) return NoDataRuns(size);
    if (runs->IsResident()) return CopyResidentValue(ctx, node, out);
    if ((attributes & kAttrCompressed) == 0) return {CopyRuns(ctx, runs.get(), out, amount, false, state), {}};
    return {CompressedCopy(ctx, out, amount, state).Run(runs.get()), {}};
}
