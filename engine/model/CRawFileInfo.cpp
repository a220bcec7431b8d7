// The hit list of a deep scan and the run of sectors a carved file covers.
#include "CRawFileInfo.h"

#include <memory>

#include "engine/model/CRAWFileProperties.h"
#include "engine/model/CompactRunList.h"

// Turns a carved file into a size and a single run of sectors, and keeps the hits of a scan in a
// list that owns them, with a lookup by start sector beside it. Sectors are 512 bytes, rounded up:
// 1000 bytes give 1 + 1 = 2. The properties change only after the compact runs are made.
bool CRawFileInfo::FillFileProperties(const CRawFileInfo& file, CRAWFileProperties* properties) {
    if (properties == nullptr) return false;
    const uint64_t sectors = file.size / 512 + (file.size % 512 != 0 ? 1 : 0);
    CRAWDataRunList list;
    list.AppendRun(static_cast<int64_t>(file.startSector), static_cast<int64_t>(sectors));
    std::unique_ptr<CompactRunList> runs(MakeCompactRunList(&list));
    if (!runs) return false;
    properties->SetFileSize(static_cast<int64_t>(file.size));
    properties->SetRuns(std::move(runs));
    return true;
}

CRawFileInfoList::~CRawFileInfoList() {
    for (CRawFileInfo* hit : hits) delete hit;
    byStart.clear();
    hits.clear();
}

// The list deletes hit in its destructor, so a hit must be added only once and not freed
// elsewhere.
void CRawFileInfoList::Add(CRawFileInfo* hit) {
    if (hit == nullptr) return;
    hits.push_back(hit);
    byStart.emplace(hit->startSector, hit);
}

CRawFileInfo* CRawFileInfoList::FindAtSector(uint64_t sector) const {
    const auto it = byStart.find(sector);
    return it == byStart.end() ? nullptr : it->second;
}

void CRawFileInfoList::ForgetAnalysers() {
    for (CRawFileInfo* hit : hits) hit->analyser = nullptr;
}

void DeleteRawFileInfoList(CRawFileInfoList* list) { delete list; }
