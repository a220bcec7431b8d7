// Saves the searchers of a deep scan, each with its evidence, and makes them again from a scan-state file.
#include <memory>

#include "SearchStateSections.h"
#include "TypedListSection.h"
#include "engine/ext2/CEXT2SearchController.h"
#include "engine/fat/CFATSearchController.h"
#include "engine/ntfs/CNTFSSearchController.h"
#include "engine/scanstate/ScanStateSections.h"
#include "platform/Log.h"
#include "raw/CRAWSearchController.h"

namespace {

// Stores each searcher as a type number followed by whatever its own Save writes, after a 64-bit
// count. The number comes first because loading must choose a class before that class can read its
// data; this factory makes the choice and gives null for an unknown type. A new searcher type
// needs a case here, or its saved records cannot be turned back into objects.
std::unique_ptr<IFileSystemSearchController> CreateSearcher(uint32_t type) {
    switch (type) {
        case kSearcherNTFS: return std::make_unique<CNTFSSearchController>();
        case kSearcherFAT: return std::make_unique<CFATSearchController>();
        case kSearcherRAW: return std::make_unique<CRAWSearchController>();
        case kSearcherExt2: return std::make_unique<CEXT2SearchController>();
        default: return nullptr;
    }
}

}  // namespace

bool SaveControllerList(const SearchControllerList& list, IRSData* stream) {
    if (stream == nullptr) return false;
    try {
        if (!stream->OpenSection(&kControllerListSection)) return false;
        rdf::PutU64(stream, list.size());
        for (IFileSystemSearchController* controller : list) {
            rdf::PutU32(stream, static_cast<uint32_t>(controller->GetType()));
            controller->Save(stream);
        }
        stream->CloseSection();
    } catch (const IRSException& e) {
        // Logged and thrown on, so the caller learns of a stream error by exception, while false
        // means a null stream or a section that did not open.
        ReleaseTrace("RS Exception:%d\n", e.GetErrorCode());
        throw;
    }
    return true;
}

bool LoadControllerList(SearchControllerList& list, IRSData* stream) {
    if (stream == nullptr) return false;
    // The shared typed-list loader does the reading; the factory is the only part specific to
    // searchers.
    return LoadTypedListSection(list, stream, &kControllerListSection, CreateSearcher);
}
