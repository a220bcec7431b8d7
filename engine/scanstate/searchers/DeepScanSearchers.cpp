// The deep scan's searchers: a new searcher is one line here.
#include "DeepScanSearchers.h"

#include "engine/ext2/CEXT2SearchController.h"
#include "engine/fat/CFATSearchController.h"
#include "engine/model/CScanSettings.h"
#include "engine/ntfs/CNTFSSearchController.h"
#include "raw/CRAWSearchController.h"

// Builds the searcher list from the caller's choice and the global scan settings. RAW-only mode
// drops the NTFS, FAT and EXT2 searchers but does not add the RAW one, which depends on the
// recoverRaw setting alone.
void AddDeepScanSearchers(SearchControllerList& out, const DeepScanSearcherChoice& choice) {
    if (!choice.rawOnly) out.push_back(new CNTFSSearchController);
    if (!choice.rawOnly && choice.fatAllowed) out.push_back(new CFATSearchController);
    if (!choice.rawOnly) out.push_back(new CEXT2SearchController);
    if (GetScanSettings()->recoverRaw != 0) out.push_back(new CRAWSearchController);
}
