// What the disk-image wizards show and decide, without a window: cut texts, sizes, the ".edi" rule, the compression
// and slice tables and the remaining time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The first keep characters followed by tail, or the text itself when it is not longer than keep.
std::string ShortenText(const std::string& text, size_t keep, const char* tail);

// The caption of page 0: 25 characters and "..."; the stored caption: at most 259 characters.
std::string WelcomeCaption(const std::string& caption);
std::string StoredCaption(const std::string& caption);

// GetImageFilePath: ".edi" appended to a path shorter than 7 characters or not ending in exactly ".edi".
std::string ImageFilePath(const std::string& path);

// What a browse of a destination page leaves in the edit: ".edi" appended unless it ends in ".edi", "*.edi" emptied,
// and emptied with tooLong set when longer than 200 characters.
std::string BrowsedImagePath(const std::string& chosen, bool& tooLong);
// Typing in a destination edit: 208 characters or more are refused.
inline constexpr size_t kTypedPathLimit = 208;
inline constexpr size_t kBrowsedPathLimit = 200;

// The summary's sizes: whole GiB with "  GB", else whole MiB with "  MB".
std::string SummarySizeText(uint64_t sectors);
// "first---last   Sectors".
std::string RegionText(uint64_t first, uint64_t last);
// The summary's destination: 30 characters and "......".
std::string SummaryPathText(const std::string& path);
// "None", "Fastest", "Normal", "Maximum" for -1, 1, 5, 9; empty for any other level.
std::string CompressionLevelText(int level);
// The run page's and the result page's path: 40 characters and ".........".
std::string RunPathText(const std::string& path);
// The result page's line on the sectors that could not be read: empty when every sector was read.
std::string UnreadableSectorsText(uint64_t sectors);

// The advanced destination page's tables: method and level of the compression choice, sectors of the slice choice.
struct CompressionChoice {
    int method = 0;
    int level = -1;
};
CompressionChoice CompressionFor(bool compress, int levelIndex);
uint32_t SliceSectorsFor(bool split, int sliceIndex);
inline constexpr uint32_t kDefaultSliceSectors = 0x7FFFF8;
inline constexpr int kZlibMethod = 2;

// Timer 1's remaining time: "Calculating..." in the first five seconds or before a block is done, else
// "%02d:%02d:%02d" of the blocks left at the rate so far (64-bit, never below one second).
std::string RemainingTimeText(uint64_t totalBlocks, int64_t blocksDone, uint64_t elapsedMs);
inline constexpr uint64_t kCalculatingMs = 5000;
// The first block's estimate of the whole run, "%d:%d:%d" without leading zeros; 64-bit milliseconds.
std::string FirstBlockEstimateText(uint64_t firstBlockMs, uint64_t totalBlocks);

// The free-space watch armed at the start of a run: the region in whole MiB (0, the watch off, below 2048 sectors).
uint64_t FreeSpaceWatchFor(uint64_t firstSector, uint64_t lastSector);
// The megabytes below which the run stops or asks for another place.
inline constexpr uint64_t kLowSpaceMegabytes = 20;

// The question before an existing image is replaced, naming its files one a line: the first ones, then how many
// slices more when there are more than kReplaceListedFiles.
std::string ReplaceImageQuestion(const std::vector<std::string>& files);
inline constexpr size_t kReplaceListedFiles = 8;
