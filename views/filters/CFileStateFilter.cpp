// The state test: any state flag at all passes a mask that asks for one.
#include "views/filters/CFileStateFilter.h"

#include "engine/model/IFileProperties.h"

bool CFileStateFilter::Accept(const IFileProperties* properties) const {
    if (properties == nullptr || (properties->GetValidFieldMask() & kValidStateFlags) == 0) return false;
    if (m_mask == kAnyState) return true;
    const uint16_t state = properties->GetStateFlags();
    return (static_cast<uint32_t>(m_mask) & (kStateDeleted | kStateLost | kStateCrossLink)) != 0 && state != 0;
}
