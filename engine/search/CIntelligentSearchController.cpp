// The deep-scan pass over a device and its worker thread.
#include "CIntelligentSearchController.h"

#include <algorithm>
#include <cinttypes>
#include <system_error>
#include <thread>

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

bool PrepareOne(IFileSystemSearchController* controller) {
    try {
        return controller->Prepare();
    } catch (...) {
        return false;
    }
}

}  // namespace

CIntelligentSearchController::CIntelligentSearchController() : stats(std::make_unique<SearchStats>()) {}

void CIntelligentSearchController::SetDone() {
    {
        std::lock_guard<std::mutex> lock(m_doneMutex);
        done.store(1);
    }
    m_doneChanged.notify_all();
}

void CIntelligentSearchController::WaitUntilDone() {
    std::unique_lock<std::mutex> lock(m_doneMutex);
    m_doneChanged.wait(lock, [this] { return done.load() != 0; });
}

bool CIntelligentSearchController::IntelligentSearchThread() {
    if (device == nullptr) {
        SetDone();
        return false;
    }
    CStorageDeviceWithCache cache(device);
    if (!cache.SetBlockSize(kSearchBlockSectors)) {
        SetDone();
        return false;
    }

    controllers.erase(std::remove(controllers.begin(), controllers.end(), nullptr), controllers.end());
    for (IFileSystemSearchController* c : controllers) c->SetDevice(&cache);
    for (IFileSystemSearchController* c : controllers) c->SetStepSectors(kSearchBlockSectors);
    SearchControllerList prepared;
    for (IFileSystemSearchController* c : controllers) {
        if (PrepareOne(c)) {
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
            try {
                result = c->AnalyzeSectors(first, count, stats.get());
            } catch (...) {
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

    for (IFileSystemSearchController* c : controllers) {
        try {
            c->EndSearch();
        } catch (...) {
        }
    }
    LogSummary(*stats);
    SetDone();
    return true;
}

bool RunIntelligentSearch(IIntelligentSearchCallback* callback, CIntelligentSearchController* search) {
    if (search == nullptr) return false;
    search->callback = callback;
    search->done.store(0);
    std::thread worker;
    try {
        worker = std::thread([search] { search->IntelligentSearchThread(); });
    } catch (const std::system_error&) {
        return false;
    }
    search->WaitUntilDone();
    worker.join();
    return true;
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
