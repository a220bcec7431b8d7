// The file-category flags of the browser (all files, audio, photo, video and their kinds) and their test.
#pragma once

#include <cstdint>

class CFileNode;
class IFileProperties;

// Thirteen flags, 0 or 1, in this order; the tree and the list each hold one.
struct CategoryFilter {
    uint32_t allFiles = 1;
    uint32_t audioAll = 1;
    uint32_t audioMp3 = 0;
    uint32_t audioWav = 0;
    uint32_t audioOther = 0;
    uint32_t photoAll = 1;
    uint32_t photoJpg = 0;
    uint32_t photoPng = 0;
    uint32_t photoOther = 0;
    uint32_t videoAll = 1;
    uint32_t videoMp4 = 0;
    uint32_t videoMov = 0;
    uint32_t videoOther = 0;
    bool operator==(const CategoryFilter&) const = default;
};
static_assert(sizeof(CategoryFilter) == 13 * sizeof(uint32_t));

// Whether the file's extension names a type of a chosen category. The all-files flag is not part of the test
// (callers skip it when that flag is set); a name of fewer than 3 characters never matches.
bool MatchesFileCategory(const IFileProperties* properties, const CategoryFilter& flags);

// The all-files flag, or the category test: whether a file is shown.
bool PassesCategoryFilter(const IFileProperties* properties, const CategoryFilter& flags);
