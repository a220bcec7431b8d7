// Accepts files that carry a recovery state (deleted, lost, cross-linked, or any other state flag).
#pragma once

#include <cstdint>

#include "views/filters/IFileFilter.h"

class CFileStateFilter : public IFileFilter {
public:
    static constexpr int32_t kAnyState = -1;
    static constexpr int32_t kDefaultMask = 7;  // deleted, lost, cross link

    CFileStateFilter() = default;

    // False when the state flags are not valid; true for kAnyState. Otherwise the state is tested as a whole:
    // a mask holding one of the bits 1, 2, 4 accepts every file whose state is not 0, so a temporary file (8)
    // passes the default mask too.
    bool Accept(const IFileProperties* properties) const override;

    int32_t m_mask = kDefaultMask;
};
