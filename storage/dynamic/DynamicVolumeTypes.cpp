// Names of the dynamic volume types and member equality.
#include "DynamicVolumeTypes.h"

#include <cstring>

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

bool SameMember(const DynamicMember& a, const DynamicMember& b) {
    return a.sectorCount == b.sectorCount && a.startSector == b.startSector && a.volumeOffset == b.volumeOffset &&
           a.disk == b.disk && std::strncmp(a.diskId, b.diskId, kDiskIdTextSize) == 0;
}
