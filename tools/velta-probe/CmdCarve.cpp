// velta-probe carve SOURCE OUTDIR [--types LIST]: a RAW-only deep scan, the "Raw Files" tree, every file copied out.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "ProbeCommands.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CScanSettings.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/IFileProperties.h"
#include "engine/search/CandidateRanking.h"
#include "raw/CRawFileInfo.h"
#include "raw/RawTreeContext.h"

namespace {

class ProbeTreeProgress : public IDIRBuildCallback {
public:
    int BeginStep(const char* text, int total) override {
        m_total = total;
        std::fprintf(stderr, "carve: %s %d\n", text, total);
        return kCallbackContinue;
    }
    int Advance(int n) override {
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

// Our own names, still cleaned as any name that becomes a path part.
std::string PathPart(const char* name) {
    std::string part = name != nullptr ? name : "";
    for (char& c : part) {
        if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
    }
    if (part.empty() || part == "." || part == "..") part = "_";
    return part;
}

// Copies the file's runs of sectors, cut to its size; never replaces an existing file.
bool CopyOut(IStorageDevice* device, const IFileProperties* properties, const std::filesystem::path& path) {
    std::unique_ptr<IDataRunList> runs(properties->CreateDataRunList());
    if (!runs) return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "velta-probe: cannot create %s\n", path.c_str());
        return false;
    }
    uint64_t left = static_cast<uint64_t>(properties->GetFileSize());
    constexpr uint64_t kChunk = 2048;
    std::vector<uint8_t> buffer(kChunk * kSectorSize);
    bool ok = true;
    for (const DataRun& run : runs->Runs()) {
        for (uint64_t done = 0; ok && left > 0 && done < static_cast<uint64_t>(run.count);) {
            const uint64_t n = std::min<uint64_t>(kChunk, static_cast<uint64_t>(run.count) - done);
            if (!device->ReadSectors(buffer.data(), static_cast<uint64_t>(run.start) + done, n)) {
                std::fprintf(stderr, "velta-probe: cannot read sectors of %s\n", path.c_str());
                ok = false;
                break;
            }
            const uint64_t bytes = std::min<uint64_t>(left, n * kSectorSize);
            ok = ::write(fd, buffer.data(), bytes) == static_cast<ssize_t>(bytes);
            left -= bytes;
            done += n;
        }
    }
    return (::close(fd) == 0) && ok;
}

int CopyTree(IStorageDevice* device, const CFileNode* node, const std::filesystem::path& dir, int& failed) {
    int copied = 0;
    for (const CFileNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        const IFileProperties* properties = child->GetProperties();
        const std::filesystem::path path = dir / PathPart(properties->GetName());
        if (child->IsDirectory()) {
            std::error_code error;
            std::filesystem::create_directory(path, error);
            copied += CopyTree(device, child, path, failed);
            continue;
        }
        if (CopyOut(device, properties, path)) {
            ++copied;
            std::unique_ptr<IDataRunList> runs(properties->CreateDataRunList());
            const long long start = runs && runs->GetRunCount() > 0 ? static_cast<long long>(runs->Runs()[0].start) : -1;
            std::printf("file\t%s\t%lld\t%lld\n", path.c_str(), static_cast<long long>(properties->GetFileSize()), start);
        } else {
            ++failed;
        }
    }
    return copied;
}

}  // namespace

int CmdCarve(int argc, char** argv) {
    std::vector<const char*> positional;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--types") == 0 && i + 1 < argc) {
            if (!ParseProbeTypes(argv[++i], GetScanSettings()->selectedRawTypes)) return 2;
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() != 2) {
        std::fprintf(stderr, "usage: velta-probe carve SOURCE OUTDIR [--types LIST]\n");
        return 2;
    }
    std::unique_ptr<IStorageDevice> device = OpenProbeSource(positional[0]);
    if (!device) return 1;
    const std::filesystem::path out = positional[1];
    std::error_code error;
    std::filesystem::create_directories(out, error);
    if (!std::filesystem::is_directory(out)) {
        std::fprintf(stderr, "velta-probe: cannot make %s\n", out.c_str());
        return 1;
    }
    GetScanSettings()->rawOnly = 1;
    CRawFileInfoList hits;
    CandidateList candidates;
    SearchStats stats;
    if (!RunProbeDeepScan(device.get(), hits, candidates, stats, true)) return 1;
    for (CSearchedPartitionInfo* c : candidates) delete c;

    RawTreeContext context;
    ProbeTreeProgress progress;
    CFileNode* root = StartRAWTreeBuild(&progress, nullptr, &context, device.get(), &hits.iterator, 1);
    if (root == nullptr) {
        std::printf("carved\t0\n");
        return 0;
    }
    int failed = 0;
    const std::filesystem::path top = out / PathPart(root->GetProperties()->GetName());
    std::filesystem::create_directory(top, error);
    const int copied = CopyTree(device.get(), root, top, failed);
    DeleteFileTree(root);
    std::printf("carved\t%d\n", copied);
    if (failed != 0) std::printf("failed\t%d\n", failed);
    return failed == 0 ? 0 : 1;
}
