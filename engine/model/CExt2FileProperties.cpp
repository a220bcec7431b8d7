// Saves and loads the properties of Ext2 and Ext3 files in their stored record.
#include "CExt2FileProperties.h"

#include <vector>

#include "engine/scanstate/IRSData.h"

CExt2FileProperties* CreateExt2FileProperties() { return new CExt2FileProperties; }

bool CExt2FileProperties::TakeRunList(IDataRunList* list) {
    std::unique_ptr<IDataRunList> owned(list);
    std::unique_ptr<CompactRunList> runs(MakeCompactRunList(list));
    if (!runs) return false;
    m_runs = std::move(runs);
    return true;
}

bool CExt2FileProperties::Save(IRSData* stream) {
    rdf::PutU16(stream, static_cast<uint16_t>(m_name.size()));
    if (!m_name.empty()) stream->Write(m_name.data(), static_cast<uint32_t>(m_name.size()));
    rdf::PutU64(stream, m_fileSize);
    rdf::PutU16(stream, m_attributes);
    rdf::PutU64(stream, m_creationTime);
    rdf::PutU64(stream, m_modificationTime);
    rdf::PutU64(stream, m_accessTime);
    rdf::PutU8(stream, m_stateFlags);
    WriteOptionalCompactRunList(stream, m_runs.get());
    return true;
}

bool CExt2FileProperties::Load(IRSData* stream) {
    const uint16_t nameLength = rdf::GetU16(stream);
    if (nameLength != 0) {
        std::vector<uint8_t> name;
        rdf::GetBytes(stream, nameLength, name);
        m_name.assign(name.begin(), name.end());
    }
    m_fileSize = rdf::GetU64(stream);
    m_attributes = rdf::GetU16(stream);
    m_creationTime = rdf::GetU64(stream);
    m_modificationTime = rdf::GetU64(stream);
    m_accessTime = rdf::GetU64(stream);
    m_stateFlags = rdf::GetU8(stream);
    if (!ReadOptionalCompactRunList(stream, m_runs)) return false;
    m_checkState = 0;
    m_mark = 0;
    return true;
}
