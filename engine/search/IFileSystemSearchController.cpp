// What every deep-scan searcher offers the intelligent search that drives it, and the container it is added to.
#include "IFileSystemSearchController.h"

#include <algorithm>
#include <initializer_list>

#include "engine/model/FileSystemType.h"

namespace {

bool In(int value, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), value) != set.end(); }

}  // namespace

const char* const kSearchStatsLabels[8] = {"Partition Tables", "FAT Boot Records", "FAT Folders",
                                           "FAT Folder Parts", "NTFS Boot Records", "NTFS File Records",
                                           "File Identified", "Total Files Found"};

bool SearcherSupportsFsType(int searcherType, int fileSystemType) {
    switch (searcherType) {
    case kSearcherNTFS: return fileSystemType == kFsNtfs;
    case kSearcherFAT: return In(fileSystemType, {kFsFat12, kFsFat16, kFsFat32, kFsExFat});
    case kSearcherExt2: return In(fileSystemType, {kFsExt2, kFsExt3});
    default: return false;
    }
}
