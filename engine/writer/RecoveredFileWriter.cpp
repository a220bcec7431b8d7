// The recovered-file writer: one file's steps from its checks to its times, and the two ways of recovering.
#include "RecoveredFileWriter.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "DataCopy.h"
#include "EfsStream.h"
#include "RecoveredName.h"
#include "RecoveryTarget.h"
#include "engine/model/CFileNode.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IFileProperties.h"
#include "platform/FileOutput.h"
#include "platform/Log.h"
#include "platform/NamedLock.h"
#include "storage/device/IStorageDevice.h"

using velta::OutputFile;
using velta::OutputFolder;

namespace {

constexpr uint32_t kMaxCompressedSectorsPerCluster = 8;

std::string NodeName(const IFileProperties* p) {
    const char* name = p->GetName();
    if (name == nullptr) return {};
    std::string s(name, p->GetNameLength());
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

// What the writer knows of one file once it has checked it, before anything is made.
struct FileToWrite {
    IFileProperties* props = nullptr;
    std::string name;
    uint16_t attributes = 0;
    uint64_t size = 0;
};

// Puts the file's geometry into the context and rules out what cannot be written, before the target is made.
WriteOutcome CheckFile(CFileNode* node, RecoveryContext& ctx, FileToWrite& file) {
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
    file.props = node->GetProperties();
    if (file.props == nullptr) return outcome;
    file.attributes = file.props->GetAttributes();
    if ((file.attributes & kAttrDirectory) != 0) {
        ReleaseTrace("It is a directory.Not valid!");
        return outcome;
    }
    file.name = NodeName(file.props);
    if (ctx.callback != nullptr && CancelRequested(ctx.callback->SetCurrentFile(file.name.c_str()))) {
        outcome.result = kRecoverCancelled;
        return outcome;
    }
    if ((file.attributes & kAttrCompressed) != 0 && spc > kMaxCompressedSectorsPerCluster) {
        outcome.reason = "compressed on clusters above 4 KiB";
        return outcome;
    }
    const int64_t size = file.props->GetFileSize();
    if (size < 0) {
        outcome.reason = "negative size";
        return outcome;
    }
    file.size = static_cast<uint64_t>(size);
    outcome.result = kRecoverDone;
    return outcome;
}

// The $EFS stream of an encrypted NTFS file: with it the target becomes an encrypted backup stream; without it the
// file is copied as it is.
std::optional<std::vector<uint8_t>> ReadEfsStreamOf(CFileNode* node, const RecoveryContext& ctx,
                                                    const FileToWrite& file) {
    if ((file.attributes & kAttrEncrypted) == 0 || file.props->GetFileSystemKind() != kFileSystemKindNTFS ||
        ctx.readers.efsStream == nullptr) {
        return std::nullopt;
    }
    velta::Result<std::vector<uint8_t>> stream = ctx.readers.efsStream(ctx.device, node);
    if (!stream) return std::nullopt;
    return std::move(stream.value());
}

// What failed on the target, its Windows code and the system's own words for it: "write failed, error 112: No
// space left on device".
void TellTargetError(const char* what, const OutputFile& out, WriteOutcome& outcome) {
    char text[160];
    if (out.LastSystemError() != 0) {
        std::snprintf(text, sizeof text, "%s, error %d: %s", what, out.LastError(), std::strerror(out.LastSystemError()));
    } else {
        std::snprintf(text, sizeof text, "%s, error %d", what, out.LastError());
    }
    outcome.reason = text;
    outcome.systemError = out.LastSystemError();
}

// The files one recovery writes: the target, and for a backup stream the scratch file its container is staged in.
struct FileOutputs {
    OutputFile target;
    OutputFile scratch;
    bool staged = false;

    OutputFile& Data() { return staged ? scratch : target; }
};

// Makes the target and, for a backup stream, the scratch file opened by the container's header and stream.
WriteOutcome OpenOutputs(RecoveryTarget& target, const std::optional<std::vector<uint8_t>>& efsStream,
                         FileOutputs& outputs) {
    WriteOutcome outcome;
    if (!target.Open(efsStream.has_value(), outputs.target)) {
        outcome.reason = "the file could not be created";
        return outcome;
    }
    if (efsStream) {
        DebugTrace("Creating temporary file: %s", EscapeForLog(target.ShownName() + " (scratch)").c_str());
        if (!target.CreateScratch(outputs.scratch)) {
            ReleaseTrace("Failed to create efs file.");
            outcome.reason = "no scratch file for the encrypted stream";
            return outcome;
        }
        const auto header = BuildEfsRawHeader(static_cast<uint32_t>(efsStream->size()));
        if (!outputs.scratch.Write(header.data(), header.size()) ||
            !outputs.scratch.Write(efsStream->data(), efsStream->size())) {
            TellTargetError("write failed", outputs.scratch, outcome);
            return outcome;
        }
        outputs.staged = true;
    }
    outcome.result = kRecoverDone;
    return outcome;
}

// The file's data, then the end of the file it went to; a failed write says its error.
WriteOutcome CopyData(CFileNode* node, RecoveryContext& ctx, const FileToWrite& file, OutputFile& data,
                      uint64_t amount, CopyState& state) {
    WriteOutcome outcome = CopyFileData(ctx, node, *file.props, data, amount, state);
    if (outcome.result == kRecoverDone && !data.EndAtPosition()) outcome.result = kRecoverFailed;
    if (outcome.result == kRecoverFailed && outcome.reason.empty() && data.LastError() != 0) {
        TellTargetError("write failed", data, outcome);
    }
    return outcome;
}

// Converts the staged container into the backup stream in the target, and lets the scratch file go.
WriteOutcome FinishBackupStream(RecoveryContext& ctx, const FileToWrite& file, const RecoveryTarget& target,
                                FileOutputs& outputs) {
    WriteOutcome outcome;
    outcome.result = ConvertEfsContainer(outputs.scratch, outputs.target, file.size, ctx.callback);
    DebugTrace("Deleting temporary file: %s", EscapeForLog(target.ShownName() + " (scratch)").c_str());
    outputs.scratch.Close();
    if (outcome.result == kRecoverFailed) outcome.reason = "the encrypted backup stream could not be written";
    if (outcome.result != kRecoverDone) return outcome;
    LogInfo("Encrypted file %s saved as an encrypted backup stream: %s", EscapeForLog(file.name).c_str(),
            EscapeForLog(target.ShownName()).c_str());
    return outcome;
}

// Times first: a read-only file still takes them through its descriptor.
WriteOutcome RestoreTimesAndAttributes(const FileToWrite& file, OutputFile& out) {
    const uint32_t mask = file.props->GetValidFieldMask();
    FILETIME access = 0, modification = 0;
    if ((mask & kValidAccessTime) != 0) file.props->GetAccessTime(&access);
    if ((mask & kValidModificationTime) != 0) file.props->GetModificationTime(&modification);
    if ((access != 0 || modification != 0) && !out.SetTimes(access, modification)) {
        ReleaseTrace("Failed to set file time");
    }
    if ((file.attributes & kAttrReadOnly) != 0) out.SetReadOnly();
    WriteOutcome outcome{kRecoverDone, {}};
    if (!out.Close()) {
        outcome.result = kRecoverFailed;
        TellTargetError("closing the file failed", out, outcome);
    }
    return outcome;
}

// A file whose unreadable or undecodable parts were written as zeros is there, but counts as failed.
WriteOutcome Conclude(RecoveryContext& ctx, const FileToWrite& file, uint64_t amount, const CopyState& state) {
    if (ctx.callback != nullptr) {
        ctx.callback->BytesUndone(static_cast<uint32_t>(amount - file.size));
    }
    if (state.unreadableSectors > 0 || state.damagedCompression) {
        char text[96];
        if (state.unreadableSectors > 0) {
            std::snprintf(text, sizeof text, "%" PRIu64 " unreadable sectors written as zeros",
                          state.unreadableSectors);
        } else {
            std::snprintf(text, sizeof text, "damaged compressed data written as zeros");
        }
        return {kRecoverFailed, text};
    }
    if (ctx.callback != nullptr && CancelRequested(ctx.callback->FilesDone(1))) return {kRecoverCancelled, {}};
    return {kRecoverDone, {}};
}

// A file that could not be written whole must not pass for a whole one under its own name: it is set aside (or
// removed), and the outcome says which. A cancelled file stays as it is.
WriteOutcome SetAsideWhenCut(WriteOutcome outcome, RecoveryTarget& target, FileOutputs& outputs,
                             const velta::FileIdentity& made) {
    if (outcome.result != kRecoverFailed) return outcome;
    outputs.scratch.Close();
    outputs.target.Close();
    outcome.cut = target.SetAside(made, outcome.keptAs);
    return outcome;
}

WriteOutcome WriteWholeTarget(CFileNode* node, RecoveryContext& ctx, const FileToWrite& file, RecoveryTarget& target,
                              const std::optional<std::vector<uint8_t>>& efsStream, FileOutputs& outputs,
                              uint64_t& amount, CopyState& state) {
    // The raw encrypted data is copied in whole sectors.
    amount = efsStream ? (file.size + kSectorSize - 1) / kSectorSize * kSectorSize : file.size;
    if (WriteOutcome copied = CopyData(node, ctx, file, outputs.Data(), amount, state);
        copied.result != kRecoverDone) {
        return copied;
    }
    if (efsStream) {
        if (WriteOutcome finished = FinishBackupStream(ctx, file, target, outputs); finished.result != kRecoverDone) {
            return finished;
        }
    }
    return RestoreTimesAndAttributes(file, outputs.target);
}

WriteOutcome WriteToTarget(CFileNode* node, RecoveryContext& ctx, RecoveryTarget& target) {
    FileToWrite file;
    if (WriteOutcome checked = CheckFile(node, ctx, file); checked.result != kRecoverDone) return checked;
    // The $EFS stream decides what the target will hold, so it is read before the target is made.
    const std::optional<std::vector<uint8_t>> efsStream = ReadEfsStreamOf(node, ctx, file);
    FileOutputs outputs;
    if (WriteOutcome opened = OpenOutputs(target, efsStream, outputs); opened.result != kRecoverDone) {
        if (!outputs.target.IsOpen()) return opened;  // nothing was made
        return SetAsideWhenCut(std::move(opened), target, outputs, outputs.target.Identity());
    }
    const velta::FileIdentity made = outputs.target.Identity();
    uint64_t amount = 0;
    CopyState state;
    if (WriteOutcome written = WriteWholeTarget(node, ctx, file, target, efsStream, outputs, amount, state);
        written.result != kRecoverDone) {
        return SetAsideWhenCut(std::move(written), target, outputs, made);
    }
    return Conclude(ctx, file, amount, state);
}

std::string LogName(const std::string& name, const std::string& why) {
    std::string s = EscapeForLog(name);
    if (!why.empty()) s += " (" + EscapeForLog(why) + ")";
    return s;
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
        // A device that stopped answering has nothing more to give: the files written so far stay.
        if (ctx.device != nullptr && ctx.device->GoneAtSector()) return kRecoverDone;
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
            job.failedFiles.push_back({child, outcome.reason, outcome.systemError, outcome.keptAs, outcome.cut});
            LogInfo("Failed to recover file: %s", LogName(rawName, FailureText(job.failedFiles.back())).c_str());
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

}  // namespace

int RecoverTreeToFolder(RecoverTreeJob& job) {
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
    RecoveryContext ctx{job.callback, job.device, 0, 1, job.readers};
    job.result = RecoverChildren(ctx, job, job.node, dated);
    return 1;
}


int WriteRecoveredFile(CFileNode* node, RecoveryContext& context, const char* targetPath) {
    if (targetPath == nullptr) return kRecoverFailed;
    PathTarget target(targetPath);
    return WriteToTarget(node, context, target).result;
}

bool RecoverFileToPath(RecoverFileJob& job) {
    char lockName[32];
    std::snprintf(lockName, sizeof lockName, "File%" PRIxPTR, reinterpret_cast<uintptr_t>(job.node));
    velta::ScopedNamedLock lock(lockName);
    RecoveryContext ctx{job.callback, job.device, 0, 1, job.readers};
    int result = kRecoverFailed;
    if (job.targetDescriptor >= 0) {
        DescriptorTarget target(job.targetDescriptor, job.targetPath);
        result = WriteToTarget(job.node, ctx, target).result;
    } else {
        result = WriteRecoveredFile(job.node, ctx, job.targetPath.c_str());
    }
    job.result = result;
    if (result == kRecoverFailed) LogInfo("Failed to recover file :%s", EscapeForLog(job.targetPath).c_str());
    return result == kRecoverDone;
}

bool RecoverOneFile(IFileRecoverCallback* callback, IStorageDevice* device, RecoverFileJob& job, CFileNode* node,
                    const char* targetPath, bool useThread, const velta::JobRunner& runner) {
    job.callback = callback;
    job.device = device;
    job.node = node;
    job.targetPath = targetPath != nullptr ? targetPath : "";
    if (!useThread) return RecoverFileToPath(job);
    if (!velta::RunJob(runner, [&job] { job.threadResult = RecoverFileToPath(job) ? 1 : 0; })) return false;
    return job.threadResult != 0;
}

int RecoverCheckedTree(IFileRecoverCallback* callback, IStorageDevice* device, RecoverTreeJob& job, CFileNode* node,
                       const char* outputFolder, char* createdFolder, const velta::JobRunner& runner) {
    job.callback = callback;
    job.device = device;
    job.node = node;
    job.outputFolder = outputFolder != nullptr ? outputFolder : "";
    job.createdFolder.clear();
    job.result = kRecoverDone;
    job.filesRecovered = 0;
    job.filesFailed = 0;
    job.failedFiles.clear();
    if (!velta::RunJob(runner, [&job] { job.threadResult = RecoverTreeToFolder(job); })) return 0;
    if (createdFolder != nullptr) {
        const size_t n = std::min(job.createdFolder.size(), kCreatedFolderSize - 1);
        std::memcpy(createdFolder, job.createdFolder.data(), n);
        createdFolder[n] = '\0';
    }
    return job.threadResult;
}

std::string FailureText(const RecoverTreeJob::FailedFile& failed) {
    std::string text = failed.reason;
    if (!failed.cut) return text;
    if (!text.empty()) text += "; ";
    text += failed.keptAs.empty() ? "the part written was removed" : "the part written is kept as " + failed.keptAs;
    return text;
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
