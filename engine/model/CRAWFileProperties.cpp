// Saves and loads the properties of carved files in their stored record.
#include "CRAWFileProperties.h"

#include <cstring>

#include "engine/scanstate/IRSData.h"

CRAWFileProperties* CreateRAWFileProperties() { return new CRAWFileProperties; }

void CRAWFileProperties::SetName(const char* text) {
    if (text == nullptr) {
        m_name.clear();
        m_nameSize = 0;
        return;
    }
    m_name.assign(text, std::min(std::strlen(text), kRAWMaxNameLength));
    m_nameSize = static_cast<uint8_t>(m_name.size() + 1);
}

bool CRAWFileProperties::Save(IRSData* stream) {
    rdf::PutU8(stream, m_nameSize);
    if (m_nameSize > 0) stream->Write(m_name.c_str(), m_nameSize);
    rdf::PutI64(stream, m_fileSize);
    rdf::PutU16(stream, m_attributes);
    rdf::PutU8(stream, m_stateFlags);
    WriteCompactRunList(stream, m_runs ? *m_runs : CompactRunList{});
    return true;
}

bool CRAWFileProperties::Load(IRSData* stream) {
    const uint8_t nameSize = rdf::GetU8(stream);
    std::vector<uint8_t> name;
    rdf::GetBytes(stream, nameSize, name);
    m_fileSize = rdf::GetI64(stream);
    m_attributes = rdf::GetU16(stream);
    m_stateFlags = rdf::GetU8(stream);
    m_runs.reset(ReadCompactRunList(stream));
    if (nameSize == 0 || !m_runs) {
        m_name.clear();
        m_nameSize = 0;
        m_runs.reset();
        return false;
    }
    // The stored terminator is not trusted: the name ends at its first NUL or at the size byte.
    size_t n = 0;
    while (n + 1 < name.size() && name[n] != 0) ++n;
    m_name.assign(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
    m_nameSize = static_cast<uint8_t>(n + 1);
    ClearCheckAndMark();
    return true;
}
