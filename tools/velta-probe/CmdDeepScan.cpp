// velta-probe deepscan SOURCE [--raw-only] [--types LIST] [--save FILE.rdf] [--threads N]: one deep-scan pass, its
// counters, candidates and hits, and with --save the scan state (searchers, hits, candidates) in a ".rdf" file.
// Without --threads the pass uses VELTA_SCAN_THREADS, or every processor (one thread for a small device).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

#include "ProbeCommands.h"
#include "ProbeDeepScan.h"
#include "engine/model/CScanSettings.h"
#include "engine/ntfs/CSearchedNTFSPartitionInfo.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/RawFileType.h"
#include "engine/search/CIntelligentSearchController.h"
#include "engine/search/CandidateRanking.h"
#include "engine/scanstate/CRSData.h"
#include "engine/scanstate/ScanStateSections.h"
#include "engine/scanstate/StateFileCommit.h"
#include "engine/scanstate/searchers/DeepScanSearchers.h"
#include "engine/scanstate/searchers/SearchStateSections.h"
#include "engine/model/CRawFileInfo.h"

namespace {

// Progress lines on standard error, at most one a percent.
class ProbeSearchProgress : public IIntelligentSearchCallback {
public:
    void SetProgress(uint64_t step) override {
        // The step counts from 0, so one is added: step 49 of 200 blocks gives 50 * 100 / 200 =
        // 25. With no range set, or an empty one, the result is 100 and the division is skipped.
        const uint64_t percent = m_blocks == 0 ? 100 : (step + 1) * 100 / m_blocks;
        if (percent == m_lastPercent) return;
        m_lastPercent = percent;
        std::fprintf(stderr, "deepscan: %llu%%\n", static_cast<unsigned long long>(percent));
    }
    void SetRange(uint64_t, uint64_t last) override { m_blocks = last; }
    bool IsCancelled() override { return false; }
    void PumpMessages() override {}
    void GetStats(SearchStats*) override {}
    void SetStats(const SearchStats*) override {}

private:
    uint64_t m_blocks = 0;
    // No percentage has this value, so the first call prints a line even when it is at 0.
    uint64_t m_lastPercent = UINT64_MAX;
};

// A code, or an extension the type table knows.
bool ParseType(const std::string& item, uint32_t& code) {
    // An item made only of digits is taken as a code, so an extension of digits alone cannot be
    // given by name. An empty item goes on to the name lookup.
    if (!item.empty() && item.find_first_not_of("0123456789") == std::string::npos) {
        code = static_cast<uint32_t>(std::strtoul(item.c_str(), nullptr, 10));
        // The code indexes the type table, so it must lie below the row count; 0 is the value the
        // name lookup gives for an unknown type.
        return code > 0 && code < kRawFileTypeRows;
    }
    // The lookup takes a file name, so the extension gets a dummy stem: "jpg" is looked up as
    // "x.jpg".
    const std::string name = "x." + item;
    code = RawFileTypeFromName(name.size(), name.c_str());
    return code != 0;
}

}  // namespace

// Fills the list from comma-separated items. The list is cleared first, so the last of several
// --types options wins. On a bad item it returns false with the earlier items still in the list,
// and both commands then stop with status 2. Repeated types are kept.
bool ParseProbeTypes(const char* list, std::vector<uint32_t>& out) {
    out.clear();
    std::string text = list;
    size_t at = 0;
    // The bound includes the end of the text so that an empty last item is seen too. For "jpg,png"
    // the first comma is at 3 and the next start is 4; the second search finds none and stops at
    // 7, and the start then becomes 8, past the end. For "jpg," the start becomes 4, equal to the
    // size, and the empty item is still passed to ParseType.
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        uint32_t code = 0;
        if (!ParseType(item, code)) {
            std::fprintf(stderr, "velta-probe: unknown file type \"%s\"\n", item.c_str());
            return false;
        }
        out.push_back(code);
        at = comma + 1;
    }
    return true;
}

std::string ProbeTypeExtension(uint32_t type) {
    // A code beyond the table gets a placeholder, as it would otherwise read past the last row.
    if (type >= kRawFileTypeRows) return "?";
    const RawFileTypeRow& row = GetRawFileTypeTable()[type];
    // The extension is a fixed-size field, and the length is bounded by it, so a name that fills
    // the field without a final zero is read correctly.
    return std::string(row.extension, strnlen(row.extension, sizeof row.extension));
}

// The struct owns both lists of pointers. The candidates are deleted before the searchers that
// found them.
ProbeDeepScan::~ProbeDeepScan() {
    for (CSearchedPartitionInfo* c : candidates) delete c;
    for (IFileSystemSearchController* c : controllers) delete c;
}

// The rank is the position in the list, counted from 1, so the list must already be in ranked
// order, as RunProbeDeepScan leaves it. The NTFS details go to standard error, which keeps the
// records on standard output in one layout for all file systems.
void PrintProbeCandidates(const CandidateList& candidates) {
    int rank = 0;
    for (const CSearchedPartitionInfo* c : candidates) {
        std::printf("candidate\t%d\t%u\t%lld\t%lld\t%.4f\t%u\n", ++rank, c->fileSystemType, static_cast<long long>(c->startSector),
                    static_cast<long long>(c->totalSectors), c->rankScore, c->chosen);
        if (const auto* ntfs = dynamic_cast<const CSearchedNTFSPartitionInfo*>(c)) {
            std::fprintf(stderr, "candidate %d: NTFS evidence 0x%02x, searcher score %lld, $MFT at %lld\n", rank,
                         ntfs->evidenceFlags, static_cast<long long>(ntfs->searcherScore),
                         static_cast<long long>(ntfs->mftStartSector));
        }
    }
}

void PrintProbeHits(const CRawFileInfoList& hits) {
    std::map<uint32_t, std::pair<int, int>> byType;  // hits, of them with a length
    for (const CRawFileInfo* hit : hits.hits) {
        auto& entry = byType[hit->typeCode];
        ++entry.first;
        if (hit->size != 0) ++entry.second;
    }
    // The map is ordered by type code, so the lines come out in that order whatever the order of
    // the hits. Three hits of one type, one of them with size 0, print 3 and 2.
    for (const auto& [type, counts] : byType) {
        std::printf("hits\t%u\t%s\t%d\t%d\n", type, ProbeTypeExtension(type).c_str(), counts.first, counts.second);
    }
}

bool SaveProbeDeepScan(const char* path, ProbeDeepScan& scan) {
    CRSDataEx writer(CRSData::kWriter);
    std::string reason;
    // The lambda returns nothing, so it reports a failed write by throwing.
    const bool saved = velta::scanstate::SaveScanStateFile(writer, path, [&](IRSData& file) {
        // The steps are joined so that the first one to fail stops the rest: state kind,
        // searchers, then the section that holds the hits. The candidates follow once that section
        // is closed.
        if (!file.SetStateKind(kProbeDeepScanStateKind) || !SaveControllerList(scan.controllers, &file) ||
            !file.OpenSection(&kRawHitSection))
            throw CRSException(kRdfErrorWrite);
        SaveRawFileInfoList(&scan.hits, &file);
        file.CloseSection();
        if (!SavePartitionInfoList(&file, scan.candidates)) throw CRSException(kRdfErrorWrite);
    }, reason);
    if (!saved) std::fprintf(stderr, "velta-probe: %s: cannot write the scan state: %s\n", path, reason.c_str());
    return saved;
}

// Runs one pass and moves its results into the caller's struct. The searchers get a pointer to the
// hit list in that struct, so it must stay in place while they are in use. A thread count of 0
// leaves the controller's own choice.
bool RunProbeDeepScan(IStorageDevice* device, ProbeDeepScan& out, bool rawOnly, unsigned threads) {
    CIntelligentSearchController search;
    search.SetDevice(device);
    if (threads != 0) search.SetThreads(threads);
    DeepScanSearcherChoice choice;
    choice.rawOnly = rawOnly;
    AddDeepScanSearchers(search.controllers, choice);
    // This reaches only the searchers already in the list, so it has to follow
    // AddDeepScanSearchers.
    SetRawFileInfoListForAll(search.controllers, &out.hits);
    ProbeSearchProgress progress;
    const bool ran = RunIntelligentSearch(&progress, &search, ProbeJobRunner());
    // The searchers outlive the pass: a candidate's tree is built by the searcher that found it.
    out.controllers = std::move(search.controllers);
    // A moved-from container may hold anything, so it is emptied to leave the local controller no
    // searchers. The move comes before the test of the result, so the caller's struct also frees
    // the searchers after a failed start.
    search.controllers.clear();
    if (!ran) {
        std::fprintf(stderr, "velta-probe: cannot start the search\n");
        return false;
    }
    // Copied, because the controller that holds the counters ends with this function.
    out.stats = *search.stats;
    CollectRankedCandidates(out.controllers, device->GetTotalSectors(), out.candidates);
    return true;
}

int CmdDeepScan(int argc, char** argv) {
    bool rawOnly = false;
    const char* source = nullptr;
    const char* savePath = nullptr;
    unsigned threads = 0;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            char* end = nullptr;
            threads = static_cast<unsigned>(std::strtoul(argv[++i], &end, 10));
            // The whole text must be a number from 1 to 256: "8x" leaves a rest, and 0 or 257 is
            // out of range. Clearing the source and leaving the loop leads to the usage text
            // below.
            if (*end != 0 || threads == 0 || threads > 256) {
                source = nullptr;
                break;
            }
        } else if (std::strcmp(argv[i], "--raw-only") == 0) {
            rawOnly = true;
        } else if (std::strcmp(argv[i], "--types") == 0 && i + 1 < argc) {
            if (!ParseProbeTypes(argv[++i], GetScanSettings()->selectedRawTypes)) return 2;
        } else if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc) {
            savePath = argv[++i];
        } else if (source == nullptr && argv[i][0] != '-') {
            source = argv[i];
        } else {
            // Reached by an unknown option, a second source, or an option whose value is missing.
            source = nullptr;
            break;
        }
    }
    if (source == nullptr) return ProbeCommandUsage("deepscan");
    // A deep scan's state of a big disk holds megabytes: never over what it reads.
    if (savePath != nullptr && RefuseProbeFolderOnSource(source, savePath)) return 2;
    GetScanSettings()->rawOnly = rawOnly ? 1 : 0;
    std::unique_ptr<IStorageDevice> device = OpenProbeSource(source);
    if (!device) return 1;
    ProbeDeepScan scan;
    const auto started = std::chrono::steady_clock::now();
    if (!RunProbeDeepScan(device.get(), scan, rawOnly, threads)) return 1;
    // The time covers the search and the ranking of the candidates, not the opening of the source
    // or the printing.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "deepscan: %.3f s\n", seconds);

    std::printf("sectors\t%llu\n", static_cast<unsigned long long>(device->GetTotalSectors()));
    for (int i = 0; i < 8; ++i) {
        std::printf("counter\t%s\t%lld\n", kSearchStatsLabels[i], static_cast<long long>(scan.stats.counters[i]));
    }
    PrintProbeCandidates(scan.candidates);
    PrintProbeHits(scan.hits);
    // What was found before the device went is printed and saved all the same.
    if (savePath != nullptr && !SaveProbeDeepScan(savePath, scan)) return 1;
    // A lost device gives status 1 even though the results were printed and, if asked for, saved.
    return ReportProbeDeviceGone(device.get()) ? 1 : 0;
}
