// A custom signature loaded from its file and matched byte for byte against a sector.
#include "CCustomHeader.h"

#include <cstring>

bool CCustomHeader::Load(const std::string& path, std::string& failure) {
    CScriptProcess script;
    if (!script.Open(path) || !script.Parse()) {
        failure = script.Failure();
        return false;
    }
    // Without an extension its files would have no type of their own to be found under.
    if (!script.GetExtName(m_extName)) {
        failure = "has no FILEINFO line with an EXTNAME";
        return false;
    }
    m_items.clear();
    size_t cursor = 0;
    CustomSignatureItem item;
    while (script.NextSignature(cursor, item)) m_items.push_back(item);
    return true;
}

bool CCustomHeader::Match(SectorBytes sector) const {
    if (m_items.empty()) return false;
    for (const CustomSignatureItem& item : m_items) {
        // The file format keeps offset + length within 496 + 16 bytes.
        if (item.offset > sector.size() || item.length > sector.size() - item.offset) return false;
        if (std::memcmp(sector.data() + item.offset, item.bytes, item.length) != 0) return false;
    }
    return true;
}
