// The engine's sections of a scan-state file: their GUIDs, and the file-tree and RAW-hit writers and readers (the
// searcher, candidate and disk-list sections, which make objects of every file system, are in searchers/).
#pragma once

#include "IRSData.h"
#include "engine/model/CFileNode.h"

class CRawFileInfoList;
class IDIRBuildCallback;

namespace section_tail {
inline constexpr uint8_t kControllers[8] = {0xA2, 0x0F, 0x5D, 0x63, 0x57, 0x82, 0xED, 0x75};
inline constexpr uint8_t kRawHits[8] = {0x94, 0x0E, 0x2C, 0xE8, 0x0A, 0x7A, 0x8D, 0x3D};
inline constexpr uint8_t kPartitions[8] = {0x93, 0x7D, 0xC3, 0xC9, 0x18, 0xEA, 0x09, 0xFE};
inline constexpr uint8_t kFileTree[8] = {0x9D, 0x71, 0xD9, 0x1F, 0x53, 0x5F, 0x7B, 0x57};
inline constexpr uint8_t kDiskList[8] = {0xB7, 0xD1, 0x64, 0x19, 0x64, 0x12, 0x47, 0xDB};
}  // namespace section_tail

inline constexpr RdfGuid kControllerListSection = RdfGuid::FromParts(0x409B6394, 0xF681, 0x4E88, section_tail::kControllers);
inline constexpr RdfGuid kRawHitSection = RdfGuid::FromParts(0x0F1F07F2, 0xA023, 0x4DEF, section_tail::kRawHits);
inline constexpr RdfGuid kPartitionInfoSection = RdfGuid::FromParts(0x9332EB72, 0x887D, 0x4145, section_tail::kPartitions);
inline constexpr RdfGuid kFileTreeSection = RdfGuid::FromParts(0xD208F26C, 0x078C, 0x4E34, section_tail::kFileTree);
inline constexpr RdfGuid kDiskPartitionSection = RdfGuid::FromParts(0x7DC06525, 0x638A, 0x4A8C, section_tail::kDiskList);

inline constexpr uint32_t kTreeMarkerFileNode = 0;
inline constexpr uint32_t kTreeMarkerFileSystemNode = 1;
inline constexpr uint32_t kTreeMarkerEnd = 0xFFFFFFFF;
inline constexpr size_t kStoredRawHitSize = 22;

// Opens the file-tree section, writes the tree breadth first and closes it; false for a null root.
bool SaveFileTree(IRSData* stream, CFileSystemNode* root, IDIRBuildCallback* progress);
// The tree of the file-tree section (each folder's children in reverse of their saved order), or null when
// the section does not start with a file-system root or any record in it fails to load.
FileTreeHandle<CFileSystemNode> LoadFileTree(IRSData* stream, IDIRBuildCallback* progress);

// Writes the hits into the section the caller has opened.
bool SaveRawFileInfoList(CRawFileInfoList* list, IRSData* stream);
// A new list of the RAW-hit section; hits with a type code outside the type table are dropped.
CRawFileInfoList* LoadRawFileInfoList(IRSData* stream);
