// One found partition as the partition grid shows it.
#pragma once

#include <QMetaType>
#include <cstdint>

#include "views/partitions/PartitionLayoutRow.h"

class CSearchedPartitionInfo;

inline constexpr int kPartitionMaxOptions = 4;

enum PartitionSuggestionKind : int { kPartitionPlain = 0, kPartitionSuggested = 1, kPartitionMarked = 2 };

struct PartitionOption {
    int checked = 0;
    char text[kPartitionNameSize] = {};
};

struct PartitionListItem {
    char name[kPartitionNameSize] = {};
    uint32_t fileSystem = 0;
    uint64_t firstSector = 0;
    uint64_t endSector = 0;
    double rank = 0;
    int optionCount = 0;  // 0 to 4
    PartitionOption options[kPartitionMaxOptions];
    uint32_t filesMatch = 0;
    uint32_t folderMatch = 0;
    int kind = kPartitionPlain;
    CSearchedPartitionInfo* partition = nullptr;  // not owned
};

// What an option box click tells the page.
struct OptionClick {
    int row = 0;
    int column = 0;
    int item = 0;
    int checked = 0;
};

Q_DECLARE_METATYPE(OptionClick)
