// Which archive hits are members of an earlier one, and the order in which the scan's workers decide it.
#include "RawArchiveMembers.h"

#include "engine/model/RawFileType.h"
#include "storage/device/IStorageDevice.h"

namespace {

// The family's value is its slot in m_open; the slot of None stays unused, as both callers return
// before indexing.
size_t Index(RawArchiveMembers::Family family) { return static_cast<size_t>(family); }

}  // namespace

RawArchiveMembers::Family RawArchiveMembers::FamilyOf(const CRawFileInfo& hit) {
    switch (hit.analyserCode) {
    case kRawTypeTar: return Family::Tar;
    case kRawTypeZip: return Family::Zip;
    default: return Family::None;
    }
}

bool RawArchiveMembers::IsMember(const CRawFileInfo& hit) const {
    const Family family = FamilyOf(hit);
    if (family == Family::None) return false;
    const Extent& open = m_open[Index(family)];
    // Rounded up, so a last sector the archive only partly fills still counts: with 512-byte
    // sectors, endByte 1025 gives endSector 3.
    const uint64_t endSector = open.endByte / kSectorSize + (open.endByte % kSectorSize != 0 ? 1 : 0);
    // The archive's own first sector is no member, and the initial extent 0 to 0 matches nothing.
    return open.startSector < hit.startSector && hit.startSector < endSector;
}

void RawArchiveMembers::NoteArchive(const CRawFileInfo& hit, uint64_t endByte) {
    const Family family = FamilyOf(hit);
    if (family == Family::None) return;
    m_open[Index(family)] = {hit.startSector, endByte};
}

uint64_t RawArchiveTurns::Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_taken++;
}

bool RawArchiveTurns::Ended(uint64_t turn) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Turns count from 0, so turn 2 is free once m_done is 2.
    return m_done >= turn;
}

void RawArchiveTurns::Wait(uint64_t turn) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ended.wait(lock, [&] { return m_done >= turn; });
}

void RawArchiveTurns::End() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_done;
        // Copied under the lock, so WalkMayBeOpen need not read open, which belongs to the turn's
        // holder.
        m_walkOpen = open.hit != nullptr;
    }
    // Waiters may hold different turns; waking just one could pick a turn not yet due.
    m_ended.notify_all();
}

void RawArchiveTurns::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_taken = 0;
    m_done = 0;
    m_walkOpen = false;
    members = {};
    open = {};
}

bool RawArchiveTurns::WalkMayBeOpen() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_done < m_taken || m_walkOpen;
}
