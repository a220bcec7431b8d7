// Tar and ZIP-family hits that start inside an earlier archive of their family: members of it, not archives.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "IRawFileAnalyser.h"
#include "engine/model/CRawFileInfo.h"

// Every header of a tar and every local header of a ZIP that stands at a sector start is a hit, and each walks to
// the end of its archive; the one archive is kept, its members are neither listed nor measured again.
class RawArchiveMembers {
public:
    // The archive families, told by the analyser that found the hit (the ZIP one also types Office packages).
    enum class Family : uint8_t { None, Tar, Zip };
    static Family FamilyOf(const CRawFileInfo& hit);

    // The hit is of a family and starts inside the archive noted last for it.
    bool IsMember(const CRawFileInfo& hit) const;
    // An archive of the hit's family runs from its start to endByte (a byte offset on the device).
    void NoteArchive(const CRawFileInfo& hit, uint64_t endByte);

private:
    struct Extent {
        uint64_t startSector = 0;
        uint64_t endByte = 0;
    };
    std::array<Extent, 3> m_open{};
};

// The scan's workers measure the archive hits of one block after another, in the order the blocks came, each
// block's in the order they were found, so which hits are members does not depend on how the threads ran.
class RawArchiveTurns {
public:
    static constexpr uint64_t kNoTurn = UINT64_MAX;

    // The next turn; handed out on the searching thread, one for each block with archive hits.
    uint64_t Take();
    // Every earlier turn ended.
    bool Ended(uint64_t turn);
    // Blocks until every earlier turn ended.
    void Wait(uint64_t turn);
    void End();
    // A new scan: no turn taken, none ended, no archive known.
    void Reset();
    // A block made now may find a walk open: a turn is under way, or the last one ended with a walk open.
    bool WalkMayBeOpen();

    // An archive whose walk reached the end of the window it was measured over, before the archive's end: it goes
    // on in the turn of the block that holds its place, so the archive is walked once as the ring moves on.
    struct OpenWalk {
        CRawFileInfo* hit = nullptr;  // not owned; null while no walk is open
        RawLengthWalk walk;
        bool damaged = false;  // it went over sectors that could not be read
    };

    // Read and changed only by the holder of the turn.
    RawArchiveMembers members;
    OpenWalk open;

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    uint64_t m_taken = 0;
    uint64_t m_done = 0;
    bool m_walkOpen = false;  // open.hit as the last turn left it
};
