// The attribute test: only the listed Windows bits take part.
#include "views/filters/CFileAttributeFilter.h"

#include "engine/model/IFileProperties.h"

namespace {

// Accept first demands valid attributes, then lets kAnyAttributes pass, and otherwise looks for
// one bit that is in m_mask, in the file's attributes and in kTestedBits.
constexpr uint16_t kAttrVolumeLabel = 0x08;
constexpr uint16_t kAttrReparsePoint = 0x400;
constexpr uint16_t kTestedBits[] = {kAttrReadOnly, kAttrHidden,    kAttrSystem,       kAttrVolumeLabel, kAttrDirectory,
                                    kAttrArchive,  kAttrEncrypted, kAttrReparsePoint, kAttrCompressed};

}  // namespace

bool CFileAttributeFilter::Accept(const IFileProperties* properties) const {
    if (properties == nullptr || (properties->GetValidFieldMask() & kValidAttributes) == 0) return false;
    // This must come before the loop: as a plain mask, -1 has every bit set and would refuse a
    // file whose attributes are 0.
    if (m_mask == kAnyAttributes) return true;
    const uint32_t attributes = properties->GetAttributes();
    const uint32_t mask = static_cast<uint32_t>(m_mask);
    for (const uint16_t bit : kTestedBits) {
        if ((mask & bit) != 0 && (attributes & bit) != 0) return true;
    }
    return false;
}
