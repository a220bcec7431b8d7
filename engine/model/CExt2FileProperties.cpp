// Saves and loads the properties of Ext2 and Ext3 files in their stored record.
#include "CExt2FileProperties.h"

#include "engine/scanstate/IRSData.h"

CExt2FileProperties* CreateExt2FileProperties() { return new CExt2FileProperties; }

bool CExt2FileProperties::Save(IRSData* stream) {
    SaveName(stream);
    rdf::PutU64(stream, static_cast<uint64_t>(m_fileSize));
    SaveAttributesTimesState(stream);
    WriteOptionalCompactRunList(stream, m_runs.get());
    return true;
}

bool CExt2FileProperties::Load(IRSData* stream) {
    LoadName(stream, true);
    m_fileSize = static_cast<int64_t>(rdf::GetU64(stream));
    LoadAttributesTimesState(stream);
    if (!ReadOptionalCompactRunList(stream, m_runs)) return false;
    ClearCheckAndMark();
    return true;
}
