// Mirrored volumes: chunks of 63 sectors from the first plex, and what it cannot give from the next.
#include "CMirrorVolumeDevice.h"

#include <algorithm>

// Serves a mirrored volume through its plexes, each a dynamic device of its own, so the base class
// gets an empty member list. ReadInside goes through the request chunk by chunk and hands each
// plex only the runs the plexes before it lost; a sector counts as unreadable once no plex gave
// it. When a chunk stays incomplete and AllPlexesGone agrees, the volume is marked gone and the
// rest is given up. Null plexes are dropped on construction, so the loops over m_plexes need no
// null check.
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

// One plex that is not gone makes this false; with no plexes the loop is skipped and the answer is
// true.
bool CMirrorVolumeDevice::AllPlexesGone() {
    for (const auto& plex : m_plexes) {
        if (!plex->GoneAtSector()) return false;
    }
    return true;
}

void CMirrorVolumeDevice::ReadInside(uint8_t* buffer, uint64_t first, uint64_t count, std::vector<SectorRun>& unreadable) {
    const uint64_t end = first + count;
    std::vector<SectorRun> missing, lost, stillMissing;
    for (uint64_t pos = first; pos < end;) {
        const uint64_t chunk = std::min(end - pos, kMirrorChunkSectors);
        missing.assign(1, {pos, chunk});
        // Each plex is asked only for the sectors the plexes before it could not give.
        for (const auto& plex : m_plexes) {
            stillMissing.clear();
            for (const SectorRun& run : missing) {
                // Runs carry volume sectors while buffer starts at first: with first 100, a run at
                // sector 163 lands 63 sectors into buffer.
                plex->ReadSectorsNotingUnreadable(buffer + (run.firstSector - first) * kSectorSize, run.firstSector,
                                                  run.sectorCount, lost);
                stillMissing.insert(stillMissing.end(), lost.begin(), lost.end());
            }
            missing.swap(stillMissing);
            if (missing.empty()) break;
        }
        for (const SectorRun& run : missing) AppendSectorRun(unreadable, run.firstSector, run.sectorCount);
        pos += chunk;
        if (!missing.empty() && AllPlexesGone()) {
            MarkGone(missing.front().firstSector);
            AppendSectorRun(unreadable, pos, end - pos);
            return;
        }
    }
}
