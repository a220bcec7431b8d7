// The writer's copy modes: plain runs, Ext2 holes, resident values and NTFS compression units.
#include "DataCopy.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Lznt1.h"
#include "engine/model/CNTFSFileProperties.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/IFileProperties.h"
#include "engine/model/SectorSalvage.h"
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

// Reads count sectors into buffer: every sector that can be read is kept and the others are zeros, counted.
void ReadSectorsSalvaging(RecoveryContext& ctx, uint8_t* buffer, uint64_t first, uint32_t count, CopyState& state) {
    state.unreadableSectors += ReadSectorsKeepingReadable(ctx.device, buffer, first, count);
}

// Once the device is gone every read is zeros: the copy ends there and the file counts as failed.
bool DeviceGone(const RecoveryContext& ctx) { return ctx.device != nullptr && ctx.device->GoneAtSector().has_value(); }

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

// Plain and hole mode: each run in chunks of 128 sectors until remaining bytes are written. Bytes from readable on
// are zeros, and the clusters that hold them are not read. A chunk of a plain image file is copied by the kernel,
// without passing through this process; whatever it does not copy is read and written as before.
class RunCopy {
public:
    RunCopy(RecoveryContext& ctx, OutputFile& out, uint64_t remaining, uint64_t readable, CopyState& state)
        : m_ctx(ctx),
          m_out(out),
          m_remaining(remaining),
          m_readable(readable),
          m_state(state),
          m_total(ctx.device != nullptr ? ctx.device->GetTotalSectors() : 0),
          m_source(ctx.device != nullptr ? ctx.device->PlainFileDescriptor() : -1),
          m_buffer(std::make_unique<uint8_t[]>(kCopyBufferSize)) {}

    int Run(IDataRunList* runs, bool holeMode) {
        for (DataRun* run = runs->GetFirstRun(); run != nullptr && m_remaining > 0; run = runs->GetNextRun()) {
            if (run->count <= 0) continue;
            const bool hole = run->start == kSparseRunStart || (holeMode && run->start == 0);
            if (int r = CopyRun(*run, hole); r != kRecoverDone) return r;
        }
        return kRecoverDone;
    }

private:
    int CopyRun(const DataRun& run, bool hole) {
        const uint64_t runBytes = ClusterBytes(m_ctx, run.count);
        uint64_t first = 0;
        const bool mapped = !hole && RunSector(m_ctx, run.start, first);
        const uint64_t total = m_total;
        // Nothing to read: the bytes are zeros, left as a hole in one step however long the run.
        if (hole || !mapped || first >= total) return Zeros(std::min(runBytes, m_remaining), !hole);
        for (uint64_t done = 0; done < runBytes && m_remaining > 0; done += kCopyBufferSize) {
            const uint64_t left = runBytes - done;
            if (m_position >= m_readable) return Zeros(std::min(left, m_remaining), false);
            // The rest of the run lies past the device's end.
            if (first + done / kSectorSize >= total) return Zeros(std::min(left, m_remaining), true);
            const uint64_t chunkBytes = std::min<uint64_t>(kCopyBufferSize, left);
            if (int r = Chunk(first + done / kSectorSize, chunkBytes); r != kRecoverDone) return r;
        }
        return kRecoverDone;
    }

    // Zeros of the file; unread: they stand for sectors that could not be read (those past readable never count).
    int Zeros(uint64_t n, bool unread) {
        if (unread && m_position < m_readable) {
            m_state.unreadableSectors += (std::min(n, m_readable - m_position) + kSectorSize - 1) / kSectorSize;
        }
        if (!m_out.Skip(n)) return kRecoverFailed;
        return Advance(n);
    }

    // One chunk of a run, read only as far as readable goes.
    int Chunk(uint64_t sector, uint64_t chunkBytes) {
        const uint64_t n = std::min(chunkBytes, m_remaining);
        const uint64_t readBytes = std::min(chunkBytes, m_readable - m_position);
        const auto sectors = static_cast<uint32_t>((readBytes + kSectorSize - 1) / kSectorSize);
        const uint64_t copied = CopyInKernel(sector, sectors, n, readBytes);
        if (copied < n) {
            ReadSectorsSalvaging(m_ctx, m_buffer.get(), sector, sectors, m_state);
            if (DeviceGone(m_ctx)) return kRecoverFailed;
            if (readBytes < n) std::memset(m_buffer.get() + readBytes, 0, static_cast<size_t>(n - readBytes));
            if (!m_out.Write(m_buffer.get() + copied, static_cast<size_t>(n - copied))) return kRecoverFailed;
        }
        return Advance(n);
    }

    // The first bytes of a chunk whose sectors all lie inside the image file, copied by the kernel; once it copies
    // less than asked (an error, the end of the file, two file systems it cannot copy between) it is not asked again.
    uint64_t CopyInKernel(uint64_t sector, uint32_t sectors, uint64_t n, uint64_t readBytes) {
        if (m_source < 0 || readBytes < n || sector > m_total || sectors > m_total - sector) return 0;
        const uint64_t copied = m_out.CopyFrom(m_source, sector * kSectorSize, n);
        if (copied < n) m_source = -1;
        return copied;
    }

    int Advance(uint64_t n) {
        m_remaining -= n;
        m_position += n;
        return ReportBytes(m_ctx.callback, n);
    }

    RecoveryContext& m_ctx;
    OutputFile& m_out;
    uint64_t m_remaining;
    const uint64_t m_readable;
    uint64_t m_position = 0;
    CopyState& m_state;
    const uint64_t m_total;  // the device's sectors, measured once a file
    int m_source;            // the image file's descriptor, -1 once the kernel cannot copy from it
    std::unique_ptr<uint8_t[]> m_buffer;
};

// One compression unit: its pieces and how it is stored.
enum UnitClass { kUnitStored = 0, kUnitCompressed = 1, kUnitSparse = 2 };

struct UnitPiece {
    int64_t start;  // cluster, or -1 sparse
    int64_t count;
};

// Compression units of 16 clusters; bytes from readable on are zeros. A unit that starts there is not read; one
// that straddles it is read whole, since its data decodes only as a whole.
class CompressedCopy {
public:
    CompressedCopy(RecoveryContext& ctx, OutputFile& out, uint64_t remaining, uint64_t readable, CopyState& state)
        : m_ctx(ctx),
          m_out(out),
          m_remaining(remaining),
          m_readable(readable),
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
    // Writes data, zeroed from readable on.
    int Emit(uint8_t* data, uint64_t length) {
        const uint64_t n = std::min(length, m_remaining);
        const uint64_t kept = m_readable > m_position ? m_readable - m_position : 0;
        if (kept < n) std::memset(data + kept, 0, static_cast<size_t>(n - kept));
        if (!m_out.Write(data, static_cast<size_t>(n))) return kRecoverFailed;
        return Advance(n);
    }

    int Zeros(uint64_t length) {
        const uint64_t n = std::min(length, m_remaining);
        if (!m_out.Skip(n)) return kRecoverFailed;
        return Advance(n);
    }

    int SparseUnits(int64_t units) { return Zeros(ClusterBytes(m_ctx, units * kUnitClusters)); }

    int Advance(uint64_t n) {
        m_remaining -= n;
        m_position += n;
        return ReportBytes(m_ctx.callback, n);
    }

    // Reads a piece's clusters to `to`, at most as far as the sectors that hold limit bytes; a piece that names no
    // place on the device reads as zeros.
    void ReadPiece(const UnitPiece& piece, uint8_t* to, uint64_t limit = UINT64_MAX) {
        const uint64_t pieceSectors = static_cast<uint64_t>(piece.count) * m_ctx.sectorsPerCluster;
        const uint64_t limitSectors = limit / kSectorSize + (limit % kSectorSize != 0 ? 1 : 0);
        const auto sectors = static_cast<uint32_t>(std::min(pieceSectors, limitSectors));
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
                if (m_position >= m_readable) {
                    if (int r = Zeros(bytes); r != kRecoverDone) return r;
                    continue;
                }
                if (piece.start == kSparseRunStart) {
                    std::memset(m_in.get(), 0, static_cast<size_t>(bytes));
                } else {
                    ReadPiece(piece, m_in.get(), m_readable - m_position);
                    if (DeviceGone(m_ctx)) return kRecoverFailed;
                }
                if (int r = Emit(m_in.get(), bytes); r != kRecoverDone) return r;
            }
            return kRecoverDone;
        }
        if (m_position >= m_readable) return Zeros(kUnitClusters * clusterBytes);
        // The compressed clusters of the unit, one after another.
        size_t read = 0;
        for (const UnitPiece& piece : pieces) {
            if (piece.start <= 0) continue;
            ReadPiece(piece, m_in.get() + read);
            read += static_cast<size_t>(piece.count * clusterBytes);
        }
        if (DeviceGone(m_ctx)) return kRecoverFailed;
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
    const uint64_t m_readable;
    uint64_t m_position = 0;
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

// Bytes from the start of the file that come from its clusters: NTFS reads zeros past the initialised size.
// Encrypted data is copied as the volume holds it.
uint64_t ReadableBytes(const IFileProperties& props) {
    const auto* ntfs = dynamic_cast<const CNTFSFileProperties*>(&props);
    if (ntfs == nullptr || ntfs->GetInitializedSize() < 0 || (props.GetAttributes() & kAttrEncrypted) != 0) {
        return UINT64_MAX;
    }
    return static_cast<uint64_t>(ntfs->GetInitializedSize());
}

WriteOutcome NoDataRuns(uint64_t size) {
    if (size == 0) return {kRecoverDone, {}};
    return {kRecoverFailed, "no data runs"};
}

// The copy in the mode the file's attributes and kind call for.
WriteOutcome CopyFileDataFromRuns(RecoveryContext& ctx, CFileNode* node, const IFileProperties& props, OutputFile& out,
                                  uint64_t amount, CopyState& state) {
    const uint16_t attributes = props.GetAttributes();
    const auto size = static_cast<uint64_t>(props.GetFileSize());
    const std::unique_ptr<IDataRunList> runs(props.CreateDataRunList());
    const uint64_t readable = ReadableBytes(props);
    if (props.GetFileSystemKind() == kFileSystemKindExt2 && (attributes & kAttrSparse) != 0) {
        if (runs == nullptr) return NoDataRuns(size);
        return {RunCopy(ctx, out, amount, readable, state).Run(runs.get(), true), {}};
    }
    if (runs == nullptr) return NoDataRuns(size);
    if (runs->IsResident()) return CopyResidentValue(ctx, node, out);
    if ((attributes & kAttrCompressed) == 0) {
        return {RunCopy(ctx, out, amount, readable, state).Run(runs.get(), false), {}};
    }
    return {CompressedCopy(ctx, out, amount, readable, state).Run(runs.get()), {}};
}

}  // namespace

WriteOutcome CopyFileData(RecoveryContext& ctx, CFileNode* node, const IFileProperties& props, OutputFile& out,
                          uint64_t amount, CopyState& state) {
    WriteOutcome outcome = CopyFileDataFromRuns(ctx, node, props, out, amount, state);
    if (DeviceGone(ctx)) outcome = {kRecoverFailed, kDeviceGoneReason};
    return outcome;
}
