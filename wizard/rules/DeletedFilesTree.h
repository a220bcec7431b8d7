// The deleted-file mode's view of a scanned volume: "Root" over a "Deleted Files" copy that keeps only the files
// with a recovery state and the folders leading to them, sharing their properties with the scanned tree.
#pragma once

#include "engine/model/CFileNode.h"

class IFileFilter;

// The "Root" folder above every tree the file page shows; not a view root.
CFileSystemNode* CreateRootNode();

// Marks node as a view root: its deeper nodes share their properties with another tree (FreeFileTree).
void MarkSharingRoot(CFileSystemNode* node);

// A new "Deleted Files" folder node (type 7, one sector a cluster), marked as a view root. Once filled, the nodes
// below it show the scanned tree's properties, so the scanned tree must outlive it.
CFileSystemNode* CreateDeletedFilesRoot();

// Names copy after the scanned root, copies its label, geometry and type and fills it with the accepted nodes.
// Null when copy or the scanned root's properties are missing; copy then stays the caller's.
CFileSystemNode* BuildDeletedFilesTree(CFileNode* scanned, CFileSystemNode* copy, const IFileFilter& filter);

// Links under target a new node for each accepted file of source's subtree, sharing its properties, with the
// folders that lead to it. New children go to the front, so siblings come out in reverse order; a folder survives
// only when it holds an accepted file, and an empty folder is never shown. True when something was linked.
bool CopyAcceptedNodes(CFileNode* source, CFileNode* target, const IFileFilter& filter);

// The tree the file page shows for a scanned volume, with the scanned root's geometry and type and fresh totals.
// Normally "Root" (a view root) holds the "Deleted Files" copy when the copy has children, and scanned keeps the
// full tree, which must outlive the view. When the copy cannot be made, the scanned tree itself moves under
// "Root" (not a view root then, so it owns every property) and scanned is left empty, so the tree is freed once.
FileTreeHandle<CFileSystemNode> MakeDeletedFilesView(FileTreeHandle<CFileNode>& scanned);
