// The recovered-file writer: runs, holes, resident values, compression units and encrypted files to disk.
#include "RecoveredFileWriter.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "EfsStream.h"
#include "Lznt1.h"
#include "NtfsValueReaders.h"
#include "RecoveredName.h"
#include "engine/model/CFileNode.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/IFileProperties.h"
#include "platform/CheckedMath.h"
#include "platform/FileOutput.h"
#include "platform/Log.h"
#include "platform/NamedLock.h"
#include "storage/device/IStorageDevice.h"

using velta::OutputFile;
using velta::OutputFolder;

namespace {

constexpr uint32_t kChunkSectors = 128;
constexpr size_t kCopyBufferSize = kChunkSectors * kSectorSize;  // 64 KiB
constexpr int64_t kUnitClusters = 16;
constexpr uint32_t kMaxCompressedSectorsPerCluster = 8;
constexpr int kMaxNumberedFiles = 1000;
constexpr int kMaxNumberedFolders = 1000000;
constexpr auto kWaitPoll = std::chrono::milliseconds(10);

// What one file's copy ran into besides its result.
struct CopyState {
    uint64_t unreadableSectors = 0;
    bool damagedCompression = false;
};

std::string NodeName(const IFileProperties* p) {
    const char* name = p->GetName();
    if (name == nullptr) return {};
    std::string s(name, p->GetNameLength());
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

int ReportBytes(IFileRecoverCallback* callback, uint64_t n) {
    if (callback != nullptr && CancelRequested(callback->BytesDone(n))) return kRecoverCancelled;
    return kRecoverDone;
}

// Reads count sectors into the zeroed buffer; a failed read is retried sector by sector so that every
// sector that can be read is kept and the others stay zero.
void ReadSectorsSalvaging(RecoveryContext& ctx, uint8_t* buffer, uint64_t first, uint32_t count, CopyState& state) {
    std::memset(buffer, 0, static_cast<size_t>(count) * kSectorSize);
    if (ctx.device != nullptr && ctx.device->ReadSectors(buffer, first, count)) return;
    if (ctx.device == nullptr || first >= ctx.device->GetTotalSectors()) {
        std::memset(buffer, 0, static_cast<size_t>(count) * kSectorSize);
        state.unreadableSectors += count;
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* sector = buffer + static_cast<size_t>(i) * kSectorSize;
        std::memset(sector, 0, kSectorSize);
        if (ctx.device == nullptr || !ctx.device->ReadSectors(sector, first + i, 1)) {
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

// Where one file's bytes go; the writer asks for it only once it knows what it will write.
class RecoveryTarget {
public:
    virtual ~RecoveryTarget() = default;
    // efsStream: the file becomes an encrypted backup stream.
    virtual bool Open(bool efsStream, OutputFile& out) = 0;
    // A private scratch file beside the target.
    virtual bool CreateScratch(OutputFile& out) = 0;
    virtual const std::string& ShownName() const = 0;
};

class PathTarget : public RecoveryTarget {
public:
    explicit PathTarget(std::string path) : m_path(std::move(path)) {}

    bool Open(bool, OutputFile& out) override {
        // The path is the caller's choice: what is there is emptied, but never deleted to make room.
        const int error = velta::CreateAlwaysFile(m_path, out);
        if (error != velta::kWinErrorSuccess) ReleaseTrace("Error code:%d", error);
        return error == velta::kWinErrorSuccess;
    }

    bool CreateScratch(OutputFile& out) override {
        const size_t slash = m_path.rfind('/');
        const std::string folderPath = slash == std::string::npos ? "." : (slash == 0 ? "/" : m_path.substr(0, slash));
        OutputFolder folder;
        if (folder.Open(folderPath) != velta::kWinErrorSuccess) return false;
        return folder.CreateAnonymousFile(out) == velta::kWinErrorSuccess;
    }

    const std::string& ShownName() const override { return m_path; }

private:
    std::string m_path;
};

// Numbered names: the first of name_000 .. name_999 that this call creates; a Windows code.
int MakeUniqueFileName(const OutputFolder& folder, const std::string& name, OutputFile& out, std::string& created) {
    for (int n = 0; n < kMaxNumberedFiles; ++n) {
        const std::string candidate = NumberedFileName(name, n);
        const int error = folder.CreateNewFile(candidate, out);
        if (error == velta::kWinErrorSuccess) {
            created = candidate;
            return error;
        }
        if (error != velta::kWinErrorFileExists) return error;
    }
    return velta::kWinErrorFileExists;
}

// Create-new of name in folder, falling back to numbered names and to the dated folder; only a file this call
// created is ever handed back.
bool CreateTargetFile(const OutputFolder* folder, const OutputFolder& dated, const std::string& name, OutputFile& out,
                      std::string& created) {
    const OutputFolder& first = folder != nullptr ? *folder : dated;
    created = name;
    int error = first.CreateNewFile(name, out);
    const auto tooLongOrMissing = [](int e) {
        return e == velta::kWinErrorPathNotFound || e == velta::kWinErrorFilenameExcedRange;
    };
    if (tooLongOrMissing(error)) {
        error = dated.CreateNewFile(name, out);
        if (error == velta::kWinErrorFileExists) error = MakeUniqueFileName(dated, name, out, created);
    } else if (error == velta::kWinErrorFileExists) {
        error = MakeUniqueFileName(first, name, out, created);
        if (tooLongOrMissing(error)) {
            created = name;
            error = dated.CreateNewFile(name, out);
            if (error == velta::kWinErrorFileExists) error = MakeUniqueFileName(dated, name, out, created);
        }
    }
    if (error != velta::kWinErrorSuccess) {
        ReleaseTrace("Error code:%d", error);
        return false;
    }
    return true;
}

class TreeTarget : public RecoveryTarget {
public:
    TreeTarget(const OutputFolder* folder, const OutputFolder& dated, std::string name)
        : m_folder(folder), m_dated(dated), m_name(std::move(name)), m_shown(m_name) {}

    bool Open(bool efsStream, OutputFile& out) override {
        const std::string name = efsStream ? AppendToNameComponent(m_name, ".EFS") : m_name;
        return CreateTargetFile(m_folder, m_dated, name, out, m_shown);
    }

    bool CreateScratch(OutputFile& out) override {
        const OutputFolder& f = m_folder != nullptr ? *m_folder : m_dated;
        return f.CreateAnonymousFile(out) == velta::kWinErrorSuccess;
    }

    const std::string& ShownName() const override { return m_shown; }

private:
    const OutputFolder* m_folder;
    const OutputFolder& m_dated;
    std::string m_name;
    std::string m_shown;
};

struct WriteOutcome {
    int result = kRecoverFailed;
    std::string reason;  // why a file failed, when more can be said than the result
};

WriteOutcome WriteToTarget(CFileNode* node, RecoveryContext& ctx, RecoveryTarget& target) {
    WriteOutcome outcome;
    if (node == nullptr) return outcome;
    int64_t cluster0 = 0;
    uint32_t spc = 0;
    if (!node->GetGeometry(&cluster0, &spc) || spc == 0) {
        ReleaseTrace("Failed to get file system info.");
        return outcome;
    }
    ctx.cluster0Sector = cluster0;
    ctx.sectorsPerCluster = spc;
    IFileProperties* props = node->GetProperties();
    if (props == nullptr) return outcome;
    const uint16_t attributes = props->GetAttributes();
    if ((attributes & kAttrDirectory) != 0) {
        ReleaseTrace("It is a directory.Not valid!");
        return outcome;
    }
    const std::string name = NodeName(props);
    if (ctx.callback != nullptr && CancelRequested(ctx.callback->SetCurrentFile(name.c_str()))) {
        outcome.result = kRecoverCancelled;
        return outcome;
    }
    const bool compressed = (attributes & kAttrCompressed) != 0;
    if (compressed && spc > kMaxCompressedSectorsPerCluster) {
        outcome.reason = "compressed on clusters above 4 KiB";
        return outcome;
    }
    const int64_t signedSize = props->GetFileSize();
    if (signedSize < 0) {
        outcome.reason = "negative size";
        return outcome;
    }
    const auto size = static_cast<uint64_t>(signedSize);
    const uint32_t kind = props->GetFileSystemKind();

    // The $EFS stream decides what the target will hold, so it is read before the target is made.
    std::vector<uint8_t> efsBytes;
    uint64_t efsLength = 0;
    bool efs = false;
    const NtfsValueReaders& readers = GetNtfsValueReaders();
    if ((attributes & kAttrEncrypted) != 0 && kind == kFileSystemKindNTFS && readers.readEfsStream != nullptr) {
        efs = readers.readEfsStream(efsBytes, node, ctx.device, efsLength) && efsLength > 0 &&
              efsLength <= kEfsStreamMax && efsLength <= efsBytes.size();
    }

    OutputFile out;
    if (!target.Open(efs, out)) {
        outcome.reason = "the file could not be created";
        return outcome;
    }
    OutputFile scratch;
    OutputFile* data = &out;
    uint64_t amount = size;
    if (efs) {
        DebugTrace("Creating temporary file: %s", EscapeForLog(target.ShownName() + " (scratch)").c_str());
        if (!target.CreateScratch(scratch)) {
            ReleaseTrace("Failed to create efs file.");
            outcome.reason = "no scratch file for the encrypted stream";
            return outcome;
        }
        const auto header = BuildEfsRawHeader(static_cast<uint32_t>(efsLength));
        if (!scratch.Write(header.data(), header.size()) ||
            !scratch.Write(efsBytes.data(), static_cast<size_t>(efsLength))) {
            outcome.reason = "write failed";
            return outcome;
        }
        data = &scratch;
        amount = (size + kSectorSize - 1) / kSectorSize * kSectorSize;
    }

    CopyState state;
    int result = kRecoverDone;
    std::unique_ptr<IDataRunList> runs(props->CreateDataRunList());
    if (kind == kFileSystemKindExt2 && (attributes & kAttrSparse) != 0) {
        if (runs != nullptr) {
            result = CopyRuns(ctx, runs.get(), *data, amount, true, state);
        } else if (size != 0) {
            result = kRecoverFailed;
            outcome.reason = "no data runs";
        }
    } else if (runs == nullptr) {
        if (size != 0) {
            result = kRecoverFailed;
            outcome.reason = "no data runs";
        }
    } else if (runs->IsResident()) {
        std::vector<uint8_t> value;
        uint64_t length = 0;
        if (readers.readSmallFileData == nullptr || !readers.readSmallFileData(ctx.device, node, length, value) ||
            length > kResidentValueMax || length > value.size()) {
            result = kRecoverFailed;
            outcome.reason = "the resident data could not be read";
        } else if (!data->Write(value.data(), static_cast<size_t>(length))) {
            result = kRecoverFailed;
        } else {
            result = ReportBytes(ctx.callback, length);
        }
    } else if (!compressed) {
        result = CopyRuns(ctx, runs.get(), *data, amount, false, state);
    } else {
        result = CompressedCopy(ctx, *data, amount, state).Run(runs.get());
    }
    runs.reset();
    if (result == kRecoverDone && !data->EndAtPosition()) result = kRecoverFailed;
    if (result == kRecoverFailed && outcome.reason.empty() && data->LastError() != 0) {
        char text[48];
        std::snprintf(text, sizeof text, "write failed, error %d", data->LastError());
        outcome.reason = text;
    }
    if (result != kRecoverDone) {
        outcome.result = result;
        return outcome;
    }

    if (efs) {
        result = ConvertEfsContainer(scratch, out, size, ctx.callback);
        DebugTrace("Deleting temporary file: %s", EscapeForLog(target.ShownName() + " (scratch)").c_str());
        scratch.Close();
        if (result != kRecoverDone) {
            outcome.result = result;
            if (result == kRecoverFailed) outcome.reason = "the encrypted backup stream could not be written";
            return outcome;
        }
        LogInfo("Encrypted file %s saved as an encrypted backup stream: %s", EscapeForLog(name).c_str(),
                EscapeForLog(target.ShownName()).c_str());
    }

    // Times first: a read-only file still takes them through its descriptor.
    const uint32_t mask = props->GetValidFieldMask();
    FILETIME access = 0, modification = 0;
    if ((mask & kValidAccessTime) != 0) props->GetAccessTime(&access);
    if ((mask & kValidModificationTime) != 0) props->GetModificationTime(&modification);
    if ((access != 0 || modification != 0) && !out.SetTimes(access, modification)) {
        ReleaseTrace("Failed to set file time");
    }
    if ((attributes & kAttrReadOnly) != 0) out.SetReadOnly();
    if (!out.Close()) {
        outcome.reason = "closing the file failed";
        return outcome;
    }

    if (ctx.callback != nullptr) {
        ctx.callback->BytesUndone(static_cast<uint32_t>(amount - size));
    }
    if (state.unreadableSectors > 0 || state.damagedCompression) {
        char text[96];
        if (state.unreadableSectors > 0) {
            std::snprintf(text, sizeof text, "%" PRIu64 " unreadable sectors written as zeros",
                          state.unreadableSectors);
        } else {
            std::snprintf(text, sizeof text, "damaged compressed data written as zeros");
        }
        outcome.reason = text;
        outcome.result = kRecoverFailed;
        return outcome;
    }
    outcome.result = kRecoverDone;
    if (ctx.callback != nullptr && CancelRequested(ctx.callback->FilesDone(1))) outcome.result = kRecoverCancelled;
    return outcome;
}

std::string LogName(const std::string& name, const std::string& reason) {
    std::string s = EscapeForLog(name);
    if (!reason.empty()) s += " (" + reason + ")";
    return s;
}

// mkdirat of name, then name_000, name_001 … while the name is taken; a Windows code.
int MakeUniqueDirectory(const OutputFolder& parent, const std::string& name, OutputFolder& out, std::string& made) {
    int error = parent.CreateSubfolder(name, out);
    made = name;
    for (int n = 0; error == velta::kWinErrorAlreadyExists && n < kMaxNumberedFolders; ++n) {
        made = NumberedFolderName(name, n);
        error = parent.CreateSubfolder(made, out);
    }
    return error;
}

// The walk below the root: depth first in chain order, without recursion so a deep tree cannot end it.
int RecoverChildren(RecoveryContext& ctx, RecoverTreeJob& job, CFileNode* root, const OutputFolder& dated) {
    struct Frame {
        CFileNode* next;
        std::unique_ptr<OutputFolder> folder;  // null: this level has no folder of its own
        bool isDated;
    };
    std::vector<Frame> stack;
    stack.push_back({root->GetFirstChild(), nullptr, true});
    while (!stack.empty()) {
        Frame& top = stack.back();
        CFileNode* child = top.next;
        if (child == nullptr) {
            stack.pop_back();
            continue;
        }
        top.next = child->GetNextSibling();
        IFileProperties* props = child->GetProperties();
        if (props == nullptr || props->GetCheckState() == kCheckNone) continue;
        const OutputFolder* here = top.isDated ? &dated : top.folder.get();
        const std::string rawName = NodeName(props);
        const std::string name = CleanNameComponent(rawName);
        if (props->IsDirectory()) {
            std::unique_ptr<OutputFolder> sub;
            if (here != nullptr) {
                sub = std::make_unique<OutputFolder>();
                std::string made;
                if (MakeUniqueDirectory(*here, name, *sub, made) != velta::kWinErrorSuccess) sub.reset();
            }
            stack.push_back({child->GetFirstChild(), std::move(sub), false});
            continue;
        }
        TreeTarget target(here, dated, name);
        const WriteOutcome outcome = WriteToTarget(child, ctx, target);
        if (outcome.result == kRecoverCancelled) return kRecoverCancelled;
        if (outcome.result == kRecoverDone) {
            ++job.filesRecovered;
        } else {
            ++job.filesFailed;
            LogInfo("Failed to recover file: %s", LogName(rawName, outcome.reason).c_str());
        }
    }
    return kRecoverDone;
}

std::string DatedFolderName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[96];
    std::snprintf(text, sizeof text, "%s %u-%u-%u-%u-%u-%u", kRecoveredDataName, local.tm_year + 1900u,
                  local.tm_mon + 1u, static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
                  static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec));
    return text;
}

int RecoverTreeWorker(RecoverTreeJob& job) {
    // An empty folder would make the path "/": the user has to have chosen one.
    if (job.outputFolder.empty()) return 0;
    std::string base = job.outputFolder;
    if (base.back() != '/') base += '/';
    if (!velta::CreateDirectoryPath(base)) {
        LogInfo("Failed to create folder %s", EscapeForLog(base).c_str());
        return 0;
    }
    IFileProperties* rootProps = job.node != nullptr ? job.node->GetProperties() : nullptr;
    if (rootProps == nullptr || rootProps->GetCheckState() == kCheckNone) return 0;
    OutputFolder output;
    if (output.Open(base) != velta::kWinErrorSuccess) return 0;
    OutputFolder dated;
    std::string made;
    const int error = MakeUniqueDirectory(output, DatedFolderName(), dated, made);
    if (error != velta::kWinErrorSuccess) {
        ReleaseTrace("Error code:%d", error);
        return 0;
    }
    job.createdFolder = base + made;
    RecoveryContext ctx{job.callback, job.device, 0, 1};
    job.result = RecoverChildren(ctx, job, job.node, dated);
    return 1;
}

// Waits for a worker the way the user-interface thread does: short sleeps until it says it is done.
template <typename Job>
void WaitForWorker(Job& job, std::thread& worker, const RecoverWaitPump& pump) {
    while (!job.done.load()) {
        std::this_thread::sleep_for(kWaitPoll);
        if (pump) pump();
    }
    worker.join();
}

}  // namespace

int WriteRecoveredFile(CFileNode* node, RecoveryContext& context, const char* targetPath) {
    if (targetPath == nullptr) return kRecoverFailed;
    PathTarget target(targetPath);
    return WriteToTarget(node, context, target).result;
}

bool RecoverFileToPath(RecoverFileJob& job) {
    char lockName[32];
    std::snprintf(lockName, sizeof lockName, "File%" PRIxPTR, reinterpret_cast<uintptr_t>(job.node));
    velta::ScopedNamedLock lock(lockName);
    RecoveryContext ctx{job.callback, job.device, 0, 1};
    const int result = WriteRecoveredFile(job.node, ctx, job.targetPath.c_str());
    job.result = result;
    if (result == kRecoverFailed) LogInfo("Failed to recover file :%s", EscapeForLog(job.targetPath).c_str());
    return result == kRecoverDone;
}

bool RecoverOneFile(IFileRecoverCallback* callback, IStorageDevice* device, RecoverFileJob& job, CFileNode* node,
                    const char* targetPath, bool useThread, const RecoverWaitPump& pump) {
    job.callback = callback;
    job.device = device;
    job.node = node;
    job.targetPath = targetPath != nullptr ? targetPath : "";
    if (!useThread) return RecoverFileToPath(job);
    job.done = false;
    std::thread worker;
    try {
        worker = std::thread([&job] {
            job.threadResult = RecoverFileToPath(job) ? 1 : 0;
            job.done = true;
        });
    } catch (const std::system_error&) {
        return false;
    }
    WaitForWorker(job, worker, pump);
    return job.threadResult != 0;
}

int RecoverCheckedTree(IFileRecoverCallback* callback, IStorageDevice* device, RecoverTreeJob& job, CFileNode* node,
                       const char* outputFolder, char* createdFolder, const RecoverWaitPump& pump) {
    job.callback = callback;
    job.device = device;
    job.node = node;
    job.outputFolder = outputFolder != nullptr ? outputFolder : "";
    job.createdFolder.clear();
    job.result = kRecoverDone;
    job.filesRecovered = 0;
    job.filesFailed = 0;
    job.done = false;
    std::thread worker;
    try {
        worker = std::thread([&job] {
            job.threadResult = RecoverTreeWorker(job);
            job.done = true;
        });
    } catch (const std::system_error&) {
        return 0;
    }
    WaitForWorker(job, worker, pump);
    if (createdFolder != nullptr) {
        const size_t n = std::min(job.createdFolder.size(), kCreatedFolderSize - 1);
        std::memcpy(createdFolder, job.createdFolder.data(), n);
        createdFolder[n] = '\0';
    }
    return job.threadResult;
}

int CountCheckedFiles(CFileNode* node) {
    int count = 0;
    std::vector<CFileNode*> stack;
    for (CFileNode* c = node != nullptr ? node->GetFirstChild() : nullptr; c != nullptr; c = c->GetNextSibling()) {
        stack.push_back(c);
    }
    while (!stack.empty()) {
        CFileNode* n = stack.back();
        stack.pop_back();
        IFileProperties* p = n->GetProperties();
        if (p == nullptr || p->GetCheckState() == kCheckNone) continue;
        if (!p->IsDirectory()) {
            ++count;
            continue;
        }
        for (CFileNode* c = n->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) stack.push_back(c);
    }
    return count;
}
