// velta-probe carve SOURCE OUTDIR [--types LIST]: a RAW-only deep scan, the "Raw Files" tree, every file recovered
// through the writer into a dated folder under OUTDIR.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ProbeCommands.h"
#include "ProbeDeepScan.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CScanSettings.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/IFileProperties.h"
#include "engine/search/CandidateRanking.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "engine/model/CRawFileInfo.h"
#include "raw/RawTreeContext.h"

namespace {

// Recovers files by content alone and writes each one it finds under the output folder. The
// command runs in a fixed order: arguments, destination check, source, output folder, raw-only
// scan, tree built from the hits, recovery of the tree, report. Standard output carries
// tab-separated records for scripts, while progress from the two callbacks goes to standard error.
// The scan and the build context are declared before the tree, so the tree is destroyed first.
class ProbeTreeProgress : public IDIRBuildCallback {
public:
    int BeginStep(const char* text, int total) override {
        m_total = total;
        std::fprintf(stderr, "carve: %s %d\n", text, total);
        return kCallbackContinue;
    }
    int Advance(int n) override {
        // Advance brings an increment, not a position, so it is summed here. SetPos is ignored,
        // and EndStep therefore reports only what came through Advance.
        m_done += n;
        return kCallbackContinue;
    }
    int SetPos(int) override { return kCallbackContinue; }
    int EndStep() override {
        std::fprintf(stderr, "carve: %d of %d hits in the tree\n", m_done, m_total);
        return kCallbackContinue;
    }
    int IsCancelled() override { return kCallbackContinue; }

private:
    int m_total = 0;
    int m_done = 0;
};

// Progress of the writer on standard error, one line a file.
class ProbeRecoverProgress : public IFileRecoverCallback {
public:
    virtual ~ProbeRecoverProgress() = default;
    int Begin(int fileCount, uint64_t totalBytes) override {
        std::fprintf(stderr, "carve: writing %d files, %llu bytes\n", fileCount, static_cast<unsigned long long>(totalBytes));
        return kCallbackContinue;
    }
    int FilesDone(int) override { return kCallbackContinue; }
    int BytesDone(uint64_t) override { return kCallbackContinue; }
    int BytesUndone(uint32_t) override { return kCallbackContinue; }
    int SetCurrentFile(const char* name) override {
        std::fprintf(stderr, "carve: %s\n", name != nullptr ? name : "");
        return kCallbackContinue;
    }
    int IsCancelled() override { return kCallbackContinue; }
};

// One line a carved file: its path under the recovered folder, its size and its first sector. paths receives each
// file's path.
void ListFiles(const CFileNode* node, const std::string& dir, std::map<const CFileNode*, std::string>& paths) {
    for (const CFileNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        const IFileProperties* properties = child->GetProperties();
        const std::string path = dir + "/" + properties->GetName();
        // A directory prints no line of its own; its name only lengthens the path of the files
        // below it.
        if (child->IsDirectory()) {
            ListFiles(child, path, paths);
            continue;
        }
        paths[child] = path;
        // The run list is created for this call and owned here, so it is freed at the end of each
        // turn. With a first run at 2048 the last column is 2048; with no list or an empty one it
        // is -1, which cannot be taken for sector 0.
        std::unique_ptr<IDataRunList> runs(properties->CreateDataRunList());
        const long long start = runs && runs->GetRunCount() > 0 ? static_cast<long long>(runs->Runs()[0].start) : -1;
        std::printf("file\t%s\t%lld\t%lld\n", path.c_str(), static_cast<long long>(properties->GetFileSize()), start);
    }
}

}  // namespace

int CmdCarve(int argc, char** argv) {
    std::vector<const char*> positional;
    for (int i = 0; i < argc; ++i) {
        // When --types is the last argument it has no value and falls through to the positional
        // list, where it counts as a path and usually ends in the usage text.
        if (std::strcmp(argv[i], "--types") == 0 && i + 1 < argc) {
            if (!ParseProbeTypes(argv[++i], GetScanSettings()->selectedRawTypes)) return 2;
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() != 2) return ProbeCommandUsage("carve");
    // Checked before the source is opened and before any folder is made, so a refused destination
    // leaves nothing behind.
    if (RefuseProbeFolderOnSource(positional[0], positional[1])) return 2;
    std::unique_ptr<IStorageDevice> device = OpenProbeSource(positional[0]);
    if (!device) return 1;
    const std::filesystem::path out = positional[1];
    std::error_code error;
    std::filesystem::create_directories(out, error);
    // The error code only keeps create_directories from throwing. Success is judged by the result,
    // so a folder that was already there is accepted and a plain file of that name is not.
    if (!std::filesystem::is_directory(out)) {
        std::fprintf(stderr, "velta-probe: cannot make %s\n", out.c_str());
        return 1;
    }
    // The global setting is set as well as the rawOnly argument passed below, which only picks the
    // searchers.
    GetScanSettings()->rawOnly = 1;
    ProbeDeepScan scan;
    if (!RunProbeDeepScan(device.get(), scan, true)) return 1;
    if (ReportProbeDeviceGone(device.get())) return 1;

    RawTreeContext context;
    ProbeTreeProgress progress;
    FileTreeHandle<> tree =
        StartRAWTreeBuild(&progress, nullptr, &context, device.get(), &scan.hits.iterator, 1, ProbeJobRunner());
    CFileNode* root = tree.get();
    // With no tree there is nothing to write: the count is 0, the status is success and the writer
    // is never started.
    if (root == nullptr) {
        std::printf("carved\t0\n");
        return 0;
    }
    auto* top = static_cast<CFileSystemNode*>(root);
    // The recovery below works from the check marks in the tree, so they must be set before it
    // starts.
    top->ToggleCheck(root, false);
    RecoverTreeJob job;
    ProbeRecoverProgress recoverProgress;
    const int walked = RecoverCheckedTree(&recoverProgress, device.get(), job, root, out.c_str(), nullptr, ProbeJobRunner());
    // The writer reports failures by node, so this map turns a node back into its path. It stays
    // empty unless the walk returned 1, and then no failed file is named.
    std::map<const CFileNode*, std::string> paths;
    if (walked == 1) {
        std::printf("folder\t%s\n", job.createdFolder.c_str());
        ListFiles(root, job.createdFolder, paths);
    }
    std::printf("carved\t%d\n", job.filesRecovered.load());
    const int failed = job.filesFailed.load();
    // This record has one field, the count, while the ones below have a path and a reason. A
    // failed node without a known path is counted here but not named.
    if (failed != 0) std::printf("failed\t%d\n", failed);
    // Which files those are, so a script can tell the damaged ones: a file written with zeros is there but failed.
    for (const RecoverTreeJob::FailedFile& f : job.failedFiles) {
        const auto path = paths.find(f.node);
        if (path != paths.end()) std::printf("failed\t%s\t%s\n", path->second.c_str(), FailureText(f).c_str());
    }
    if (ReportProbeDeviceGone(device.get())) return 1;
    if (walked != 1) {
        std::fprintf(stderr, "velta-probe: cannot write into %s\n", out.c_str());
        return 1;
    }
    // One failed file is enough for status 1, even when all the others were written.
    return failed == 0 ? 0 : 1;
}
