// Saves and loads the properties of NTFS files in their stored record.
#include "CNTFSFileProperties.h"

#include <algorithm>

#include "engine/scanstate/IRSData.h"

namespace {

// Writes and reads the NTFS record as a fixed sequence: name, size, first cluster, attributes,
// times and state, record sector, optional runs, then the counted extension pairs. No tags mark
// the fields, so a change to the order in Save needs the same change in Load. Check state, mark
// and initialized size are not stored.
constexpr size_t kMaxNameLength = 0xFFFF;
constexpr uint64_t kStoredPairBytes = 16;

}  // namespace

CNTFSFileProperties* CreateNTFSFileProperties() { return new CNTFSFileProperties; }

int CNTFSFileProperties::SetMark(uint8_t mark) {
    const int previous = m_mark;
    m_mark = mark;
    return previous;
}

void CNTFSFileProperties::SetName(const char* text, size_t length) {
    if (text == nullptr) length = 0;
    m_name.assign(text != nullptr ? text : "", std::min(length, kMaxNameLength));
}

bool CNTFSFileProperties::SetRunList(IDataRunList* list) {
    // The old runs go first, so a failed conversion leaves none. Unlike TakeRunList, this does not
    // delete list.
    m_runs.reset();
    if (list == nullptr || list->GetRunCount() == 0) return true;
    m_runs.reset(MakeCompactRunList(list));
    return m_runs != nullptr;
}

bool CNTFSFileProperties::Save(IRSData* stream) {
    SaveName(stream);
    rdf::PutI64(stream, m_fileSize);
    rdf::PutI64(stream, m_firstCluster);
    SaveAttributesTimesState(stream);
    rdf::PutI64(stream, m_recordSector);
    WriteOptionalCompactRunList(stream, m_runs.get());
    rdf::PutU64(stream, m_extentPairs.size());
    for (const NTFSExtentPair& p : m_extentPairs) {
        rdf::PutI64(stream, p.sector);
        rdf::PutI64(stream, p.recordNumber);
    }
    return true;
}

bool CNTFSFileProperties::Load(IRSData* stream) {
    LoadName(stream);
    m_fileSize = rdf::GetI64(stream);
    m_firstCluster = rdf::GetI64(stream);
    LoadAttributesTimesState(stream);
    m_recordSector = rdf::GetI64(stream);
    if (!ReadOptionalCompactRunList(stream, m_runs)) return false;
    const uint64_t pairCount = rdf::GetU64(stream);
    // Dividing the bound avoids the overflow that pairCount * 16 could cause. With 100 readable
    // bytes, 100 / 16 = 6, so a count of 7 throws before the old pairs are cleared.
    if (pairCount > stream->GetReadableBound() / kStoredPairBytes) throw CRSException(kRdfErrorShortData);
    m_extentPairs.clear();
    for (uint64_t i = 0; i < pairCount; ++i) {
        NTFSExtentPair p;
        p.sector = rdf::GetI64(stream);
        p.recordNumber = rdf::GetI64(stream);
        m_extentPairs.push_back(p);
    }
    ClearCheckAndMark();
    return true;
}
