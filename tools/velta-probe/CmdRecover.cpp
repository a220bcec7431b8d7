// velta-probe recover SOURCE OUTDIR [--deleted] [--path GLOB]... [--candidate N]: ticked files of the volume's tree
// (or of a deep scan's candidate) copied out.
#include <fnmatch.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ProbeCommands.h"
#include "engine/model/CFileNode.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IFileProperties.h"
#include "engine/ntfs/NTFSTreeLinking.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "engine/writer/RecoveredName.h"

namespace {

// Progress on standard error: one line a file.
class StderrProgress : public IFileRecoverCallback {
public:
    int Begin(int, uint64_t) override { return 0; }
    int FilesDone(int) override { return 0; }
    int BytesDone(uint64_t) override { return 0; }
    int BytesUndone(uint32_t) override { return 0; }
    int SetCurrentFile(const char* name) override {
        std::fprintf(stderr, "recovering %s\n", EscapeForLog(name != nullptr ? name : "").c_str());
        return 0;
    }
    int IsCancelled() override { return 0; }
};

// Both filters must pass, but one matching glob is enough.
struct Selection {
    bool deletedOnly = false;
    std::vector<std::string> globs;

    bool Wants(const IFileProperties* p, const std::string& path) const {
        // Any nonzero state passes, so lost, cross-linked and temporary files are taken as well as
        // deleted ones.
        if (deletedOnly && p->GetStateFlags() == 0) return false;
        if (globs.empty()) return true;
        for (const std::string& g : globs) {
            if (fnmatch(g.c_str(), path.c_str(), 0) == 0) return true;
        }
        return false;
    }
};

// Ticks the chosen files (paths from the volume's root, "/" between names); the folders follow.
int TickFiles(CFileNode* root, const Selection& selection) {
    struct Frame {
        CFileNode* node;
        std::string path;
    };
    int ticked = 0;
    std::vector<Frame> stack;
    for (CFileNode* c = root->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) stack.push_back({c, ""});
    while (!stack.empty()) {
        // Moved out before the pop, because pushing the children below may reallocate the stack.
        Frame f = std::move(stack.back());
        stack.pop_back();
        IFileProperties* p = f.node->GetProperties();
        // A node without properties is passed over together with everything under it.
        if (p == nullptr) continue;
        const std::string path = f.path + std::string(p->NameText());
        if (p->IsDirectory()) {
            for (CFileNode* c = f.node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) stack.push_back({c, path + "/"});
            continue;
        }
        const bool wanted = selection.Wants(p, path);
        // Unwanted files are cleared explicitly, so a tick set before this call does not survive
        // it.
        p->SetCheckState(wanted ? kCheckFull : kCheckNone);
        ticked += wanted ? 1 : 0;
    }
    UpdateDirectoryChecks(root);
    return ticked;
}

// A node's path from the volume's root, as --path takes it.
std::string TreePath(const CFileNode* root, const CFileNode* node) {
    std::string path;
    // Climbs by parent and puts each name in front: c.txt, then b/c.txt, then a/b/c.txt. The
    // root's own name stays out, as in TickFiles, so a printed path has the form --path is matched
    // against.
    for (const CFileNode* n = node; n != nullptr && n != root; n = n->GetParent()) {
        const IFileProperties* p = n->GetProperties();
        const std::string name = p != nullptr ? std::string(p->NameText()) : std::string();
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}

}  // namespace

int CmdRecover(int argc, char** argv) {
    Selection selection;
    std::vector<const char*> positional;
    uint64_t candidate = 0;
    bool bad = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--deleted") == 0) {
            selection.deletedOnly = true;
        } else if (ParseProbeCandidate(argc, argv, i, candidate, bad)) {
            if (bad) return ProbeCommandUsage("recover");
        } else if (std::strcmp(argv[i], "--path") == 0) {
            if (i + 1 >= argc) return ProbeCommandUsage("recover");
            selection.globs.emplace_back(argv[++i]);
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() != 2) return ProbeCommandUsage("recover");
    const std::string source = positional[0];
    const char* outDir = positional[1];
    // Comes before the source is opened for its tree, so a refusal costs no deep scan and nothing
    // has been written yet.
    if (RefuseProbeFolderOnSource(source, outDir)) return 2;

    ProbeVolumeTree tree;
    if (!OpenProbeVolumeTree(source, tree, candidate)) {
        ReportProbeDeviceGone(tree.device.get());
        return 1;
    }
    // The tree command still prints a partly read tree; here nothing is recovered from one.
    if (ReportProbeDeviceGone(tree.device.get())) return 1;
    // root stays owned by tree and volume is a plain pointer taken from it, so tree must outlive
    // the job and the failed-file lines below.
    CFileNode* root = tree.root.get();
    IStorageDevice* volume = tree.volume;
    const int ticked = TickFiles(root, selection);
    StderrProgress progress;
    RecoverTreeJob job;
    const int walked = RecoverCheckedTree(&progress, volume, job, root, outDir, nullptr, ProbeJobRunner());
    std::printf("%d File are to be recovered, recovered %d\n", ticked, job.filesRecovered.load());
    if (walked == 1) std::printf("Files are saved in %s\n", job.createdFolder.c_str());
    // The files that failed, as carve names them, so a script can tell a file written with zeros from a whole one;
    // a file cut short also says where its written part went.
    for (const RecoverTreeJob::FailedFile& f : job.failedFiles) {
        std::printf("failed\t%s\t%s\n", TreePath(root, f.node).c_str(), FailureText(f).c_str());
    }
    // Output is buffered, so a full disk may show only at this flush.
    if (std::fflush(stdout) != 0) return 1;
    if (ReportProbeDeviceGone(tree.device.get())) return 1;
    // A walk result other than 1 gets this message only when something was ticked; an empty
    // selection passes on to the last check.
    if (ticked > 0 && walked != 1) {
        std::fprintf(stderr, "velta-probe: could not make the recovery folder in %s\n", outDir);
        return 1;
    }
    // Both must hold: 10 ticked and 9 recovered exits 1, while with nothing ticked and nothing
    // recovered the counts agree at 0 and the job's result decides.
    return job.filesRecovered.load() == ticked && job.result == kRecoverDone ? 0 : 1;
}
