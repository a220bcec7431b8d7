// A dynamic volume held twice: each sector comes from the first plex that reads it.
#pragma once

#include <memory>

#include "CDynamicVolumeDevice.h"

class CMirrorVolumeDevice : public CDynamicVolumeDevice {
public:
    CMirrorVolumeDevice(const DynamicVolumeInfo& info, std::unique_ptr<IDynamicDevice> first, std::unique_ptr<IDynamicDevice> second);
    // Null unless at least one plex exists.
    static std::unique_ptr<CMirrorVolumeDevice> Create(const DynamicVolumeInfo& info, std::unique_ptr<IDynamicDevice> first,
                                                       std::unique_ptr<IDynamicDevice> second);

    void GetMembers(std::vector<const DynamicMember*>& members) override;

protected:
    void ReadInside(uint8_t* buffer, uint64_t first, uint64_t count, std::vector<SectorRun>& unreadable) override;

private:
    bool AllPlexesGone();

    std::vector<std::unique_ptr<IDynamicDevice>> m_plexes;
};
