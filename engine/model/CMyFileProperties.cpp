// The "Root" folder the wizard puts above the partitions of a scan.
#include "CMyFileProperties.h"

#include <cstring>

CMyFileProperties* CreateMyFileProperties() { return new CMyFileProperties; }

void CMyFileProperties::MakeRoot() {
    std::memset(m_name, 0, sizeof m_name);
    std::strcpy(m_name, "Root");
    m_nameLength = 0;
    m_fileSize = 0;
    m_attributes = kAttrDirectory;
    m_creationTime = m_modificationTime = m_accessTime = 0;
    m_stateFlags = 0;
    m_checkState = 0;
    m_mark = 0;
    m_validFieldMask = 0;
}
