// A dynamic volume held twice: the first plex that reads a chunk delivers it.
#pragma once

#include <memory>

#include "CDynamicVolumeDevice.h"

class CMirrorVolumeDevice : public CDynamicVolumeDevice {
public:
    CMirrorVolumeDevice(const DynamicVolumeInfo& info, std::unique_ptr<IDynamicDevice> first, std::unique_ptr<IDynamicDevice> second);
    // Null unless at least one plex exists.
    static std::unique_ptr<CMirrorVolumeDevice> Create(const DynamicVolumeInfo& info, std::unique_ptr<IDynamicDevice> first,
                                                       std::unique_ptr<IDynamicDevice> second);

    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) override;
    void GetMembers(std::vector<const DynamicMember*>& members) override;

private:
    bool ReadFromAnyPlex(void* buffer, uint64_t first, uint64_t count);

    std::vector<std::unique_ptr<IDynamicDevice>> m_plexes;
};
