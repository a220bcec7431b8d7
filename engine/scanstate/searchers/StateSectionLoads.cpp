// A trial load of the engine's sections of a scan-state file: the one rule of what loads is the loaders' own.
#include "StateSectionLoads.h"

#include <memory>

#include "SearchStateSections.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/scanstate/CRSData.h"
#include "engine/scanstate/RdfLayout.h"
#include "engine/scanstate/ScanStateSections.h"

namespace {

// Loads one section into objects that are freed again; false when its loader gives up without a container error.
bool LoadAndDrop(const RdfGuid& id, IRSData* reader) {
    if (id == kControllerListSection) {
        SearchControllerList list;
        const bool ok = LoadControllerList(list, reader);
        DeleteOwnedListObjects(list);
        return ok;
    }
    if (id == kRawHitSection) return std::unique_ptr<CRawFileInfoList>(LoadRawFileInfoList(reader)) != nullptr;
    if (id == kPartitionInfoSection) {
        CandidateList list;
        const bool ok = LoadPartitionInfoList(list, reader);
        DeleteOwnedListObjects(list);
        return ok;
    }
    if (id == kFileTreeSection) return LoadFileTree(reader, nullptr) != nullptr;
    if (id == kDiskPartitionSection) {
        // Without a disk no record gets a window: every record is still read.
        FoundPartitionList list;
        FoundPartition* selected = nullptr;
        return LoadDiskPartitionList(list, selected, nullptr, reader);
    }
    return true;
}

}  // namespace

bool StateSectionsLoad(const std::string& path, uint32_t kind, std::string& error) {
    CRSDataEx reader(CRSData::kReader);
    if (!reader.Open(path.c_str(), false)) {
        error = "cannot open " + path;
        return false;
    }
    for (const RdfGuid& id : RdfSectionsForKind(kind)) {
        try {
            if (LoadAndDrop(id, &reader)) continue;
            error = "section " + FormatRdfGuid(id) + " holds a record that does not load";
        } catch (const IRSException& e) {
            error = "section " + FormatRdfGuid(id) + " does not load (code " + std::to_string(e.GetErrorCode()) + ")";
        }
        return false;
    }
    return true;
}
