// Links parsed NTFS records into folders by parent record number, and the root, label and pruning steps that
// every NTFS tree build shares.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MftLocation.h"

class CFileNode;
class CFileSystemNode;
class CNTFSFileProperties;
class CSearchedPartitionInfo;
class IDIRBuildCallback;
class IStorageDevice;

struct NTFSNodeRecord {
    uint32_t inUseOrDirectory = 0;
    int64_t recordSector = 0;
    int64_t parent = -1;
    CNTFSFileProperties* properties = nullptr;  // owned until a tree node takes it over
    int64_t recordNumber = -1;

    ~NTFSNodeRecord();
};

struct NTFSTreeBuildContext {
    const MftLocation* mft = nullptr;
    std::vector<std::unique_ptr<NTFSNodeRecord>> records;
    CFileNode* holder = nullptr;  // collects the linked tree before it moves under the root

    NTFSTreeBuildContext();
    ~NTFSTreeBuildContext();
};

// Ordered by signed parent number; equal parents keep their insertion order.
struct ByParent {
    bool operator()(const NTFSNodeRecord* a, const NTFSNodeRecord* b) const { return a->parent < b->parent; }
};
using NTFSRecordSet = std::multiset<NTFSNodeRecord*, ByParent>;

// Attaches the records breadth first from the root folder (record 5), then the leftovers; returns the holder.
CFileNode* LinkNTFSDirectoryTree(NTFSRecordSet& records, IDIRBuildCallback* callback, NTFSTreeBuildContext* context,
                                 const CSearchedPartitionInfo& info);
// Leftovers go under the folders (record 25 and above) their parent numbers name, the rest under a new
// "LostFiles%d" folder, which is returned (null when nothing is left).
CFileNode* LinkByParent(NTFSRecordSet& records, IDIRBuildCallback* callback);
// The record number of a 2-sector record at sector, through the MFT's runs; -1 when it is not one.
int64_t RecordNumberFromSector(uint32_t sectorsPerCluster, int64_t sector, const MftLocation& location,
                               int64_t partitionStart);

// Numbers the "LostFiles%d" folders; every NTFS build starts it again.
void ResetLostFilesCounter();

CFileSystemNode* CreateNTFSRootNode(int64_t partitionStart, uint8_t sectorsPerCluster, int index, const char* label);
// The label of the $Volume record (record 3: sector + 6 when records are 2 sectors); false without one.
bool ReadVolumeLabelAt(IStorageDevice* device, int64_t mftRecordSector, std::string& label);
