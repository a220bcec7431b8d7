// The one place where an analyser's fault is contained. Every sector is offered to every analyser, so one that
// throws on odd bytes must not end the scan or the tree: the fault is logged and counts as a refusal. Builds that
// define VELTA_SEE_FAULTS (fuzzing, the sanitizer tests) let it through, so no fault stays hidden there.
#pragma once

#include "IRawFileAnalyser.h"

// analyser.Identify's answer; false when it threw.
bool CallIdentify(IRawFileAnalyser& analyser, SectorBytes sector, CRawFileInfo& hit);
// analyser.DetermineLength; false when it threw, and then hit.size is 0.
bool CallDetermineLength(IRawFileAnalyser& analyser, CRawFileInfo& hit, IStorageDevice* device);
// analyser.WalkLength; NoLength when it threw, and then hit.size is 0.
RawWalkOutcome CallWalkLength(IRawFileAnalyser& analyser, CRawFileInfo& hit, IStorageDevice* device, RawLengthWalk& walk);
