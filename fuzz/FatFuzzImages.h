// Small FAT12 and exFAT volumes built in memory as fuzz seeds.
#pragma once

#include <string>

// 200 sectors: a label, long names, a live and a deleted file, a subfolder with a deleted file.
std::string BuildFat12FuzzImage();
// 480 sectors of 512-byte clusters: label, bitmap, a chained deleted file, a contiguous folder with a deleted file.
std::string BuildExFatFuzzImage();
