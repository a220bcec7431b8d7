// The one list of searchers a deep scan runs, shared by the wizard and the probe.
#pragma once

#include "engine/search/CIntelligentSearchController.h"

struct DeepScanSearcherChoice {
    bool rawOnly = false;     // every file-system searcher left out
    bool fatAllowed = true;   // the FAT searcher only on devices it can address
};

// Appends the searchers, in the order the pass feeds them (one line a searcher); the list owns them. The RAW
// searcher comes when the scan settings ask for RAW files.
void AddDeepScanSearchers(SearchControllerList& out, const DeepScanSearcherChoice& choice);
