// The deep-scan pass over a device.
#include "CIntelligentSearchController.h"

#include <algorithm>
#include <cinttypes>
#include <exception>

#include "engine/model/EngineCallbacks.h"
#include "platform/Log.h"
#include "storage/device/CStorageDeviceWithCache.h"

namespace {

enum StatsCounter { kFatBootRecords = 1, kFatFolders = 2, kFatFolderParts = 3, kNtfsBootRecords = 4,
                    kNtfsFileRecords = 5, kFilesIdentified = 6, kTotalFilesFound = 7 };

constexpr const char* kRule = "---------------------------------";

void LogSummary(const SearchStats& stats) {
    LogInfo("%s", kRule);
    LogInfo("Intelligent search result summary:");
    LogInfo("FATBootRecords = %" PRId64, stats.counters[kFatBootRecords]);
    LogInfo("FATFolderParts = %" PRId64, stats.counters[kFatFolderParts]);
    LogInfo("FATFolders = %" PRId64, stats.counters[kFatFolders]);
    LogInfo("FilesIdentified = %" PRId64, stats.counters[kFilesIdentified]);
    LogInfo("NTFSBootRecords = %" PRId64, stats.counters[kNtfsBootRecords]);
    LogInfo("NTFSFileRecords = %" PRId64, stats.counters[kNtfsFileRecords]);
    LogInfo("TotalFilesFound = %" PRId64, stats.counters[kTotalFilesFound]);
    LogInfo("%s\r\n", kRule);
}

// A searcher's fault costs it the step it failed in, never the whole scan: the one place that catches one. Builds
// that hunt for faults (VELTA_SEE_FAULTS: fuzzing, sanitizer tests) let it through instead.
template <typename Step>
bool ContainSearcherFault(const char* step, Step&& run) {
#ifdef VELTA_SEE_FAULTS
    (void)step;
    run();
    return true;
#else
    try {
        run();
        return true;
    } catch (const std::exception& e) {
        LogInfo("A searcher failed in %s: %s", step, e.what());
    } catch (...) {
        LogInfo("A searcher failed in %s: unknown exception", step);
    }
    return false;
#endif
}

}  // namespace

CIntelligentSearchController::CIntelligentSearchController() : stats(std::make_unique<SearchStats>()) {}

bool CIntelligentSearchController::IntelligentSearchThread() {
    if (device == nullptr) {
        done.store(1);
        return false;
    }
    CStorageDeviceWithCache cache(device);
    if (!cache.SetBlockSize(kSearchBlockSectors)) {
        done.store(1);
        return false;
    }

    controllers.erase(std::remove(controllers.begin(), controllers.end(), nullptr), controllers.end());
    for (IFileSystemSearchController* c : controllers) c->SetDevice(&cache);
    for (IFileSystemSearchController* c : controllers) c->SetStepSectors(kSearchBlockSectors);
    SearchControllerList prepared;
    for (IFileSystemSearchController* c : controllers) {
        bool ready = false;
        if (ContainSearcherFault("Prepare", [&] { ready = c->Prepare(); }) && ready) {
            prepared.push_back(c);
        } else {
            delete c;
        }
    }
    controllers = std::move(prepared);

    const uint64_t total = device->GetTotalSectors();
    const uint64_t blocks = total / kSearchBlockSectors + (total % kSearchBlockSectors != 0 ? 1 : 0);
    cache.LoadBlock(0);
    if (callback != nullptr) callback->SetRange(0, blocks);

    for (uint64_t i = 0; i < blocks; ++i) {
        if (IsCancelledBy(callback)) {
            LogInfo("Intelligent search was cancelled by user!");
            break;
        }
        cache.LoadBlock(i);
        const uint64_t first = i * kSearchBlockSectors;
        const uint64_t count = std::min<uint64_t>(kSearchBlockSectors, total - first);
        bool result = false;
        for (IFileSystemSearchController* c : controllers) {
            if (!ContainSearcherFault("AnalyzeSectors", [&] { result = c->AnalyzeSectors(first, count, stats.get()); })) {
                // The rest of the searchers skip this block only.
                result = false;
                break;
            }
        }
        if (result && callback != nullptr) {
            callback->SetStats(stats.get());
            callback->SetProgress(i);
            callback->PumpMessages();
        }
    }

    for (IFileSystemSearchController* c : controllers) ContainSearcherFault("EndSearch", [c] { c->EndSearch(); });
    LogSummary(*stats);
    done.store(1);
    return true;
}

bool RunIntelligentSearch(IIntelligentSearchCallback* callback, CIntelligentSearchController* search,
                          const velta::JobRunner& runner) {
    if (search == nullptr) return false;
    search->callback = callback;
    search->done.store(0);
    return velta::RunJob(runner, [search] { search->IntelligentSearchThread(); });
}

void SetRawFileInfoListForAll(SearchControllerList& controllers, CRawFileInfoList* hits) {
    for (IFileSystemSearchController* c : controllers) {
        if (c != nullptr) c->SetRawFileInfoList(hits);
    }
}

CFileNode* BuildFileTreeByFsType(SearchControllerList& controllers, CSearchedPartitionInfo* candidate,
                                 IStorageDevice* device, int partitionIndex, IDIRBuildCallback* callback) {
    if (candidate == nullptr) return nullptr;
    for (IFileSystemSearchController* c : controllers) {
        if (c != nullptr && c->SupportsFsType(static_cast<int>(candidate->fileSystemType))) {
            return c->BuildFileTree(candidate, device, partitionIndex, callback);
        }
    }
    return nullptr;
}
