// Saves and loads the properties of FAT and exFAT files in their stored record.
#include "CFATFileProperties.h"

#include <cstring>

#include "engine/scanstate/IRSData.h"

CFATFileProperties* CreateFATFileProperties() { return new CFATFileProperties; }

// A null text is passed on with length 0, which the other overload refuses.
bool CFATFileProperties::SetName(const char* text) { return SetName(text, text != nullptr ? std::strlen(text) : 0); }

bool CFATFileProperties::SetName(const char* text, size_t length) {
    if (text == nullptr || length == 0) return false;
    // The limit is in characters: a long name held as UTF-8 may take up to three bytes a character.
    size_t characters = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted, so 0xC3 0xA9 counts as
    // one.
    for (size_t i = 0; i < length; ++i) characters += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    // The byte limit is needed beside the character limit: 70000 continuation bytes would count as
    // 0 characters.
    if (characters > kFATMaxNameLength || length > 0xFFFF) return false;
    m_name.assign(text, length);
    return true;
}

// The parameters are date first, then time; both are 16-bit words, so the compiler would not
// notice a swap.
FILETIME CFATFileProperties::FromDos(uint16_t dosDate, uint16_t dosTime) {
    FILETIME t = 0;
    return DosDateTimeToFileTime(dosDate, dosTime, &t) ? t : 0;
}

void CFATFileProperties::SetCreationTime(uint16_t dosDate, uint16_t dosTime) { m_creationTime = FromDos(dosDate, dosTime); }
void CFATFileProperties::SetModificationTime(uint16_t dosDate, uint16_t dosTime) { m_modificationTime = FromDos(dosDate, dosTime); }
void CFATFileProperties::SetAccessTime(uint16_t dosDate, uint16_t dosTime) { m_accessTime = FromDos(dosDate, dosTime); }

// The record has no field tags, so the order and widths here must match Load exactly.
bool CFATFileProperties::Save(IRSData* stream) {
    SaveName(stream);
    rdf::PutI64(stream, m_fileSize);
    SaveAttributesTimesState(stream);
    rdf::PutU32(stream, m_firstCluster);
    rdf::PutU32(stream, m_parentCluster);
    rdf::PutU8(stream, m_allocationFlags);
    WriteOptionalCompactRunList(stream, m_runs.get());
    return true;
}

bool CFATFileProperties::Load(IRSData* stream) {
    LoadName(stream);
    m_fileSize = rdf::GetI64(stream);
    LoadAttributesTimesState(stream);
    m_firstCluster = rdf::GetU32(stream);
    m_parentCluster = rdf::GetU32(stream);
    m_allocationFlags = rdf::GetU8(stream);
    // On failure the name is emptied, but the size, times and clusters already read stay in the
    // object.
    if (!ReadOptionalCompactRunList(stream, m_runs)) {
        m_name.clear();
        return false;
    }
    ClearCheckAndMark();
    return true;
}
