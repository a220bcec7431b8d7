// Accepts files that carry one of the chosen Windows attribute bits.
#pragma once

#include <cstdint>

#include "views/filters/IFileFilter.h"

class CFileAttributeFilter : public IFileFilter {
public:
    // Any file whose attributes are valid.
    static constexpr int32_t kAnyAttributes = -1;

    // False when the attributes are not valid; true for kAnyAttributes; otherwise true when the mask and the
    // attributes share one of the bits read-only, hidden, system, volume label, directory, archive, encrypted,
    // reparse point or compressed. Other bits are ignored.
    bool Accept(const IFileProperties* properties) const override;

    // Set by the owner; there is no constructor of its own.
    int32_t m_mask = kAnyAttributes;
};
