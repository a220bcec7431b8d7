// Names of the dynamic volume types.
#include "DynamicVolumeTypes.h"

// Returns string literals, so callers have nothing to free; a type code added to the enum needs a
// case here.
const char* VolumeTypeName(uint32_t typeCode) {
    switch (typeCode) {
    case kDynamicSimple: return "SIMPLE";
    case kDynamicMirror: return "MIRROR";
    case kDynamicSpanned: return "SPANNED";
    case kDynamicStriped: return "STRIPPED";
    case kDynamicRaid5: return "RAID5";
    default: return nullptr;
    }
}
