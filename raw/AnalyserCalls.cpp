// Analyser calls with their faults logged and, outside fault-seeing builds, passed over.
#include "AnalyserCalls.h"

#include <exception>

#include "platform/Log.h"

namespace {

void LogFault(const IRawFileAnalyser& analyser, const char* call, const char* what) {
    LogInfo("RAW analyser %d failed in %s: %s", analyser.typeCode, call, what);
}

// Runs call; a fault is logged, then rethrown where faults must be seen, else reported as false.
template <typename Call>
bool Contained(const IRawFileAnalyser& analyser, const char* name, Call&& call) {
    // The result only tells whether call ran to its end; the analyser's own answer comes back
    // through variables the lambda captures.
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        LogFault(analyser, name, e.what());
#ifdef VELTA_SEE_FAULTS
        // A bare throw passes on the original exception with its type intact, so in this build the
        // callers' fallback code is not reached after a fault.
        throw;
#endif
    } catch (...) {
        LogFault(analyser, name, "unknown exception");
#ifdef VELTA_SEE_FAULTS
        throw;
#endif
    }
    return false;
}

}  // namespace

bool CallIdentify(IRawFileAnalyser& analyser, SectorBytes sector, CRawFileInfo& hit) {
    bool answer = false;
    // The && reads answer only after the call has finished. On a fault the result is false, but
    // fields Identify had already written to hit stay.
    return Contained(analyser, "Identify", [&] { answer = analyser.Identify(sector, hit); }) && answer;
}

bool CallDetermineLength(IRawFileAnalyser& analyser, CRawFileInfo& hit, IStorageDevice* device) {
    if (Contained(analyser, "DetermineLength", [&] { analyser.DetermineLength(hit, device); })) return true;
    // A fault may leave a half-computed size in hit, so it is cleared.
    hit.size = 0;
    return false;
}

RawWalkOutcome CallWalkLength(IRawFileAnalyser& analyser, CRawFileInfo& hit, IStorageDevice* device, RawLengthWalk& walk) {
    RawWalkOutcome outcome = RawWalkOutcome::NoLength;
    // A NoLength the analyser returns itself leaves hit.size as it set it; only a fault zeroes it.
    if (Contained(analyser, "WalkLength", [&] { outcome = analyser.WalkLength(hit, device, walk); })) return outcome;
    hit.size = 0;
    return RawWalkOutcome::NoLength;
}
