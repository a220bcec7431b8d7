// The deep-scan pass over a device.
#include "CIntelligentSearchController.h"

#include <algorithm>
#include <cinttypes>

#include "SearchBlockPipeline.h"
#include "SearcherFault.h"
#include "engine/model/EngineCallbacks.h"
#include "platform/Log.h"
#include "platform/WorkerJob.h"

namespace {

// Drives all searchers over a device in one pass of fixed-size blocks and logs the counters
// afterwards. The pass connects each searcher to the block pipeline, prepares it, drops it if that
// fails, feeds the rest and ends them, and sets done on every return path. RunIntelligentSearch
// resets done and hands the pass to a job runner. The remaining functions work on the searcher
// list alone: one passes on the hit list, the other picks the searcher that builds a file tree.
constexpr const char* kRule = "---------------------------------";

void LogSummary(const SearchStats& stats) {
    LogInfo("%s", kRule);
    LogInfo("Intelligent search result summary:");
    LogInfo("FATBootRecords = %" PRId64, stats.At(SearchCounter::kFatBootRecords));
    LogInfo("FATFolderParts = %" PRId64, stats.At(SearchCounter::kFatFolderParts));
    LogInfo("FATFolders = %" PRId64, stats.At(SearchCounter::kFatFolders));
    LogInfo("FilesIdentified = %" PRId64, stats.At(SearchCounter::kFilesIdentified));
    LogInfo("NTFSBootRecords = %" PRId64, stats.At(SearchCounter::kNtfsBootRecords));
    LogInfo("NTFSFileRecords = %" PRId64, stats.At(SearchCounter::kNtfsFileRecords));
    LogInfo("TotalFilesFound = %" PRId64, stats.At(SearchCounter::kTotalFilesFound));
    LogInfo("%s\r\n", kRule);
}

}  // namespace

CIntelligentSearchController::CIntelligentSearchController()
    : stats(std::make_unique<SearchStats>()), threads(velta::WorkThreadSetting()) {}

// A set count wins over the size rule. Otherwise 400,000 sectors make 400 blocks, under the limit
// of 512, and get one thread, while 512,000 sectors make 512 blocks and get the full worker count.
unsigned CIntelligentSearchController::ThreadsFor(uint64_t blocks) const {
    if (threads != 0) return threads;
    return blocks < kThreadedPassMinBlocks ? 1 : velta::WorkThreadCount();
}

bool CIntelligentSearchController::IntelligentSearchThread() {
    const uint64_t total = device != nullptr ? device->GetTotalSectors() : 0;
    // Rounds up without adding to total first, which could wrap for a huge value: 2,500 sectors
    // give 2 full blocks plus 1 for the rest.
    const uint64_t blocks = total / kSearchBlockSectors + (total % kSearchBlockSectors != 0 ? 1 : 0);
    const unsigned used = ThreadsFor(blocks);
    SearchBlockPipeline pass(device, kSearchBlockSectors, used > 1);
    if (!pass.Ready()) {
        done.store(1);
        return false;
    }

    // Null entries have to go first, since the loops below call every searcher unchecked.
    controllers.erase(std::remove(controllers.begin(), controllers.end(), nullptr), controllers.end());
    // Each searcher reads through the device that AddSearcher returns instead of the scanned one.
    // Adding may also leave the pipeline unready, hence the second check.
    for (IFileSystemSearchController* c : controllers) c->SetDevice(pass.AddSearcher(c));
    if (!pass.Ready()) {
        done.store(1);
        return false;
    }
    for (IFileSystemSearchController* c : controllers) c->SetStepSectors(kSearchBlockSectors);
    for (IFileSystemSearchController* c : controllers) c->SetThreads(used);
    SearchControllerList prepared;
    for (IFileSystemSearchController* c : controllers) {
        bool ready = false;
        if (ContainSearcherFault("Prepare", [&] { ready = c->Prepare(); }) && ready) {
            prepared.push_back(c);
        } else {
            // Detached before it is deleted, so the pipeline is not left with a pointer to a freed
            // searcher.
            pass.RemoveSearcher(c);
            delete c;
        }
    }
    // Until this move the old list still holds the pointers just deleted; everything below sees
    // prepared searchers only, in their old order.
    controllers = std::move(prepared);

    if (callback != nullptr) callback->SetRange(0, blocks);
    if (!pass.Run(total, *stats, callback)) {
        LogInfo("Intelligent search was cancelled by user!");
        for (IFileSystemSearchController* c : controllers) ContainSearcherFault("CancelSearch", [c] { c->CancelSearch(); });
    } else if (const std::optional<uint64_t> gone = device->GoneAtSector()) {
        LogInfo("Intelligent search ended at sector %" PRIu64 ": the device stopped answering", *gone);
    }

    // Runs after a cancel too, so CancelSearch has to come first for a searcher to know it may
    // leave queued work undone.
    for (IFileSystemSearchController* c : controllers) ContainSearcherFault("EndSearch", [c] { c->EndSearch(); });
    LogSummary(*stats);
    // Set last: whoever polls IsDone sees 1 only after the searchers have ended and the summary is
    // logged.
    done.store(1);
    return true;
}

bool RunIntelligentSearch(IIntelligentSearchCallback* callback, CIntelligentSearchController* search,
                          const velta::JobRunner& runner) {
    if (search == nullptr) return false;
    search->callback = callback;
    // Cleared before the job starts, as a later reset could wipe out the 1 of a pass that has
    // already finished.
    search->done.store(0);
    return velta::RunJob(runner, [search] { search->IntelligentSearchThread(); });
}

void SetRawFileInfoListForAll(SearchControllerList& controllers, CRawFileInfoList* hits) {
    for (IFileSystemSearchController* c : controllers) {
        // Only the pass strips null entries, and this function does not depend on one having run.
        if (c != nullptr) c->SetRawFileInfoList(hits);
    }
}

FileTreeHandle<CFileNode> BuildFileTreeByFsType(SearchControllerList& controllers, CSearchedPartitionInfo* candidate,
                                                IStorageDevice* device, int partitionIndex,
                                                IDIRBuildCallback* callback) {
    if (candidate == nullptr) return nullptr;
    for (IFileSystemSearchController* c : controllers) {
        if (c != nullptr && c->SupportsFsType(static_cast<int>(candidate->fileSystemType))) {
            return c->BuildFileTree(candidate, device, partitionIndex, callback);
        }
    }
    return nullptr;
}
