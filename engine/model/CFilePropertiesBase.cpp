// The stored fields that every file system's properties record lays out the same way.
#include "CFilePropertiesBase.h"

#include <vector>

#include "engine/scanstate/IRSData.h"

// Swaps in a file's compact run list and moves the common record fields to and from a scan-state
// stream. The fields carry no tags, so each load must read them in the order and widths its save
// wrote. TakeRunList frees the list passed in whether or not it succeeds, and replaces m_runs only
// once the new form exists.
bool CFilePropertiesBase::TakeRunList(IDataRunList* list) {
    std::unique_ptr<IDataRunList> owned(list);
    std::unique_ptr<CompactRunList> runs(MakeCompactRunList(list));
    if (!runs) return false;
    m_runs = std::move(runs);
    return true;
}

void CFilePropertiesBase::SaveName(IRSData* stream) const {
    rdf::PutU16(stream, static_cast<uint16_t>(m_name.size()));
    if (!m_name.empty()) stream->Write(m_name.data(), static_cast<uint32_t>(m_name.size()));
}

void CFilePropertiesBase::LoadName(IRSData* stream, bool keepForEmpty) {
    const uint16_t nameLength = rdf::GetU16(stream);
    // The two length bytes are consumed even when the old name stays, so the stream stands at the
    // next field.
    if (nameLength == 0 && keepForEmpty) return;
    std::vector<uint8_t> name;
    rdf::GetBytes(stream, nameLength, name);
    m_name.assign(name.begin(), name.end());
}

void CFilePropertiesBase::SaveAttributesTimesState(IRSData* stream) const {
    rdf::PutU16(stream, m_attributes);
    rdf::PutU64(stream, m_creationTime);
    rdf::PutU64(stream, m_modificationTime);
    rdf::PutU64(stream, m_accessTime);
    rdf::PutU8(stream, m_stateFlags);
}

void CFilePropertiesBase::LoadAttributesTimesState(IRSData* stream) {
    m_attributes = rdf::GetU16(stream);
    m_creationTime = rdf::GetU64(stream);
    m_modificationTime = rdf::GetU64(stream);
    m_accessTime = rdf::GetU64(stream);
    m_stateFlags = rdf::GetU8(stream);
}
