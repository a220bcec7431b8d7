// The "Root" folder the wizard puts above the partitions of a scan.
#include "CMyFileProperties.h"

CMyFileProperties* CreateMyFileProperties() { return new CMyFileProperties; }

void CMyFileProperties::MakeRoot() {
    m_name = "Root";
    m_fileSize = 0;
    m_attributes = kAttrDirectory;
    SetTimes(0, 0, 0);
    m_stateFlags = 0;
    ClearCheckAndMark();
    m_runs.reset();
}
