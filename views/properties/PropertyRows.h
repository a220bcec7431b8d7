// The Name/Value rows of the properties dialogs: a found node's facts by file system, and a candidate partition's
// evidence. Plain functions, so the rows are tested without a window.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CFileNode;
class CSearchedPartitionInfo;
class IDataRunList;

using PropertyRows = std::vector<std::pair<std::string, std::string>>;

// The leading fields of a lost partition's record.
struct LostPartitionRecord {
    uint64_t startSector = 0;
    uint64_t sectorCount = 0;
};

PropertyRows BuildPropertyRows(const CFileNode* node);

// "start: count" of every run joined by " - " and ended by "."; FAT starts are stored from the first data cluster,
// so they are shown plus 2.
std::string FormatLayOut(IDataRunList& runs, bool fatStarts);

// With the candidate, its file system's rows; else with the record, "Total Sector" and "Start Sector"; else none.
PropertyRows BuildScanPartitionRows(const CSearchedPartitionInfo* info, const LostPartitionRecord* record);
