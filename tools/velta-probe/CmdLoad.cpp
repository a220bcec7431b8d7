// velta-probe load FILE.rdf SOURCE [--candidate N] [--deleted]: the searchers, hits and candidates a deep scan
// saved, restored over SOURCE; the candidates and hits as deepscan prints them, or the tree of the candidate
// ranked N as tree prints it.
#include <cstdio>
#include <cstring>
#include <memory>

#include "ProbeCommands.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/scanstate/CRSData.h"
#include "engine/scanstate/ScanStateSections.h"
#include "engine/scanstate/searchers/SearchStateSections.h"
#include "engine/search/CIntelligentSearchController.h"

namespace {

struct LoadedScan {
    LoadedScan() = default;
    LoadedScan(const LoadedScan&) = delete;
    LoadedScan& operator=(const LoadedScan&) = delete;
    ~LoadedScan() {
        DeleteOwnedListObjects(candidates);
        DeleteOwnedListObjects(controllers);
    }

    std::unique_ptr<CRawFileInfoList> hits;
    SearchControllerList controllers;  // owned
    CandidateList candidates;          // owned, in the saved rank order
};

// False with the reason printed when the file is no scan state or a section is missing or damaged.
bool ReadScanState(const char* path, LoadedScan& out) {
    CRSDataEx reader(CRSData::kReader);
    if (!reader.Open(path, false)) {
        std::fprintf(stderr, "velta-probe: %s: cannot open the scan-state file\n", path);
        return false;
    }
    try {
        if (!reader.IsValidFile()) {
            std::fprintf(stderr, "velta-probe: %s: not a scan-state file\n", path);
            return false;
        }
        if (!LoadControllerList(out.controllers, &reader)) {
            std::fprintf(stderr, "velta-probe: %s: the searcher list holds an unknown searcher type\n", path);
            return false;
        }
        out.hits.reset(LoadRawFileInfoList(&reader));
        if (!LoadPartitionInfoList(out.candidates, &reader)) {
            std::fprintf(stderr, "velta-probe: %s: the candidate list holds an unknown record kind\n", path);
            return false;
        }
    } catch (const IRSException& e) {
        std::fprintf(stderr, "velta-probe: %s: damaged scan-state file (code %d)\n", path, e.GetErrorCode());
        return false;
    }
    if (!out.hits) {
        std::fprintf(stderr, "velta-probe: %s: no hit list\n", path);
        return false;
    }
    return true;
}

}  // namespace

int CmdLoad(int argc, char** argv) {
    bool deletedOnly = false;
    bool bad = false;
    uint64_t candidate = 0;
    const char* files[2] = {nullptr, nullptr};
    int named = 0;
    for (int i = 0; i < argc && !bad; ++i) {
        if (std::strcmp(argv[i], "--deleted") == 0) {
            deletedOnly = true;
        } else if (ParseProbeCandidate(argc, argv, i, candidate, bad)) {
        } else if (argv[i][0] == '-' || named == 2) {
            bad = true;
        } else {
            files[named++] = argv[i];
        }
    }
    if (bad || named != 2) return ProbeCommandUsage("load");
    std::unique_ptr<IStorageDevice> device = OpenProbeSource(files[1]);
    if (!device) return 1;
    LoadedScan scan;
    if (!ReadScanState(files[0], scan)) return 1;
    // The trees get their "Raw Files" branches from the restored hits, as after the scan.
    SetRawFileInfoListForAll(scan.controllers, scan.hits.get());
    if (candidate == 0) {
        PrintProbeCandidates(scan.candidates);
        PrintProbeHits(*scan.hits);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (candidate > scan.candidates.size()) {
        std::fprintf(stderr, "velta-probe: %s: no candidate %llu (the scan state holds %zu)\n", files[0],
                     static_cast<unsigned long long>(candidate), scan.candidates.size());
        return 1;
    }
    FileTreeHandle<> root = BuildFileTreeByFsType(scan.controllers, scan.candidates[candidate - 1], device.get(),
                                                  static_cast<int>(candidate - 1), nullptr);
    if (root == nullptr) {
        if (ReportProbeDeviceGone(device.get())) return 1;
        std::fprintf(stderr, "velta-probe: %s: no tree for candidate %llu\n", files[0],
                     static_cast<unsigned long long>(candidate));
        return 1;
    }
    // The tree read before the device went is printed, and the exit status says it is not whole.
    PrintProbeTree(root.get(), deletedOnly);
    if (std::fflush(stdout) != 0) return 1;
    return ReportProbeDeviceGone(device.get()) ? 1 : 0;
}
