// Which files of an image of a given name are there already.
#include "ExistingImageFiles.h"

#include <sys/stat.h>

#include "ImageHeader.h"

namespace {

bool Present(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::vector<std::string> ExistingImageFiles(const std::string& indexPath) {
    std::vector<std::string> out;
    if (indexPath.empty()) return out;
    if (Present(indexPath)) out.push_back(indexPath);
    std::string list;
    if (MakeSliceListPath(indexPath, list) && Present(list)) out.push_back(list);
    // The writer numbers slices from 0 without gaps, so the first missing one ends an image's slices.
    for (uint32_t slice = 0;; ++slice) {
        const std::string path = MakeSlicePath(indexPath, slice);
        if (!Present(path)) break;
        out.push_back(path);
    }
    return out;
}
