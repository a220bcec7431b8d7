// The deep scan's steps that the deep-scan and lost-partition controllers share: which searchers run, the search
// behind its progress window, the RAW tree when no partition was found, and the hand-over to the file page. The
// "Root" that joins trees is CreateRootNode of wizard/rules/DeletedFilesTree.h.
#pragma once

#include <cstdint>

#include "engine/search/CIntelligentSearchController.h"
#include "wizard/rules/DeletedFilesTree.h"

class CFileSystemNode;
class CRawFileInfoList;
class IWizardPageController;
class IStorageDevice;

inline constexpr uint64_t kFatMaxSectorsUsb = 0x80000000ull;
inline constexpr uint64_t kFatMaxSectors = 0x100000000ull;

// The FAT searcher addresses at most 2^32 sectors, and at most 2^31 on a USB disk.
bool FatSearchAllowed(uint64_t sectors, bool usb);
// The searchers the scan settings ask for.
void CreateFileSystemSearchControllers(SearchControllerList& list, bool fatAllowed);
// The pass over device behind the search's progress window, then every searcher's candidates, scored and ranked
// best first. A searcher the pass gave up on leaves the list. A cancelled search gives what was found so far.
void RunIntelligentSearchWithProgress(IStorageDevice* device, SearchControllerList& searchers, CandidateList& out);
// The "Raw Files" tree of the hits under root, behind the tree-build progress window.
void BuildRawFileTree(CFileSystemNode* root, CRawFileInfoList* hits, IStorageDevice* device);
// The hand-over to the file page: previous becomes the file controller's predecessor, which takes root over.
void ShowTreeOnFilePage(IWizardPageController* previous, FileTreeHandle<CFileSystemNode> root);
// True when root has at least one child.
bool HasChildren(const CFileSystemNode* root);
