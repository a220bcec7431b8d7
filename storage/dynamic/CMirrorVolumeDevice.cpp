// Mirrored volumes: chunks of 63 sectors from the first plex that reads them, sector by sector when neither does.
#include "CMirrorVolumeDevice.h"

#include <cstring>

CMirrorVolumeDevice::CMirrorVolumeDevice(const DynamicVolumeInfo& info, std::unique_ptr<IDynamicDevice> first,
                                         std::unique_ptr<IDynamicDevice> second)
    : CDynamicVolumeDevice(info, {}, kDynamicMirror) {
    if (first) m_plexes.push_back(std::move(first));
    if (second) m_plexes.push_back(std::move(second));
}

std::unique_ptr<CMirrorVolumeDevice> CMirrorVolumeDevice::Create(const DynamicVolumeInfo& info, std::unique_ptr<IDynamicDevice> first,
                                                                 std::unique_ptr<IDynamicDevice> second) {
    if (!first && !second) return nullptr;
    return std::make_unique<CMirrorVolumeDevice>(info, std::move(first), std::move(second));
}

void CMirrorVolumeDevice::GetMembers(std::vector<const DynamicMember*>& members) {
    for (const auto& plex : m_plexes) plex->GetMembers(members);
}

bool CMirrorVolumeDevice::ReadFromAnyPlex(void* buffer, uint64_t first, uint64_t count) {
    for (const auto& plex : m_plexes) {
        if (plex->ReadSectors(buffer, first, count)) return true;
    }
    return false;
}

bool CMirrorVolumeDevice::ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) {
    uint64_t rem = 0;
    if (!StartRead(buffer, firstSector, sectorCount, rem)) return false;
    uint64_t pos = firstSector;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    while (rem != 0) {
        const uint64_t chunk = rem < kMirrorChunkSectors ? rem : kMirrorChunkSectors;
        if (!ReadFromAnyPlex(out, pos, chunk)) {
            for (uint64_t i = 0; i < chunk; ++i) {
                uint8_t* sector = out + i * kSectorSize;
                if (!ReadFromAnyPlex(sector, pos + i, 1)) std::memset(sector, 0, kSectorSize);
            }
        }
        pos += chunk;
        rem -= chunk;
        out += chunk * kSectorSize;
    }
    return true;
}
