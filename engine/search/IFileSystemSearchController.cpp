// What every deep-scan searcher offers the intelligent search that drives it, and the container it is added to.
#include "IFileSystemSearchController.h"

#include <algorithm>
#include <initializer_list>

namespace {

constexpr int kFat12 = 0, kFat16 = 1, kFat32 = 2, kNtfs = 3, kExt2 = 4, kExt3 = 5, kExFat = 8;

bool In(int value, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), value) != set.end(); }

}  // namespace

const char* const kSearchStatsLabels[8] = {"Partition Tables", "FAT Boot Records", "FAT Folders",
                                           "FAT Folder Parts", "NTFS Boot Records", "NTFS File Records",
                                           "File Identified", "Total Files Found"};

bool SearcherSupportsFsType(int searcherType, int fileSystemType) {
    switch (searcherType) {
    case kSearcherNTFS: return fileSystemType == kNtfs;
    case kSearcherFAT: return In(fileSystemType, {kFat12, kFat16, kFat32, kExFat});
    case kSearcherExt2: return In(fileSystemType, {kExt2, kExt3});
    default: return false;
    }
}
