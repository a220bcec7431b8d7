// The files a disk image written at a path would take the place of.
#pragma once

#include <string>
#include <vector>

// The files of an image at indexPath that are there now, in the order the writer makes them: the index, the slice
// list, then the slices named after the index from the first on.
std::vector<std::string> ExistingImageFiles(const std::string& indexPath);
