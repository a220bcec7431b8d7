// The disk-image wizards' texts and tables.
#include "views/diskimage/DiskImageTexts.h"

#include <cstdio>

#include "platform/ui/Resources.h"
#include "views/diskimage/DiskImageStrings.h"

namespace {

constexpr size_t kWelcomeCaptionChars = 25;
constexpr size_t kStoredCaptionChars = 259;
constexpr size_t kSummaryPathChars = 30;
constexpr size_t kRunPathChars = 40;
// Both sizes count sectors of 512 bytes: 2097152 * 512 is 1 GiB and 2048 * 512 is 1 MiB.
constexpr uint64_t kSectorsPerGiB = 2097152;
constexpr uint64_t kSectorsPerMiB = 2048;

// CompressionFor returns these levels by index. A level added here also needs a case in
// CompressionLevelText, or the summary shows an empty text for it.
constexpr int kLevels[] = {1, 5, 9};
// Slice sizes in sectors: eight sectors short of 4 GiB, then 2 GiB, 1 GiB and 640 MiB. The first
// equals kDefaultSliceSectors, so an index out of range gives the same size as no splitting.
constexpr uint32_t kSlices[] = {0x7FFFF8, 0x400000, 0x200000, 0x140000};

uint64_t Clamp64(unsigned __int128 v) { return v > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(v); }

// The comparison is case-sensitive, so "disk.EDI" does not match and gets a second ending.
bool EndsWithEdi(const std::string& path) { return path.size() >= 4 && path.compare(path.size() - 4, 4, ".edi") == 0; }

}  // namespace

std::string ShortenText(const std::string& text, size_t keep, const char* tail) {
    if (text.size() <= keep) return text;
    // The tail comes on top of keep: a caption of 26 characters becomes 25 plus "...", 28 in all.
    return text.substr(0, keep) + tail;
}

std::string WelcomeCaption(const std::string& caption) { return ShortenText(caption, kWelcomeCaptionChars, "..."); }

std::string StoredCaption(const std::string& caption) { return caption.substr(0, kStoredCaptionChars); }

std::string ImageFilePath(const std::string& path) {
    // The length test comes first, so the six characters of "/a.edi" become "/a.edi.edi", while
    // "/ab.edi" with seven stays as it is.
    if (path.size() < 7 || !EndsWithEdi(path)) return path + ".edi";
    return path;
}

std::string BrowsedImagePath(const std::string& chosen, bool& tooLong) {
    tooLong = false;
    std::string path = EndsWithEdi(chosen) ? chosen : chosen + ".edi";
    if (path == "*.edi") path.clear();
    // The limit applies after the ending is added: 196 characters without ".edi" just fit, 197 are
    // too long.
    if (path.size() > kBrowsedPathLimit) {
        tooLong = true;
        path.clear();
    }
    return path;
}

std::string SummarySizeText(uint64_t sectors) {
    // Division drops the fraction: 3145728 sectors, which are 1.5 GiB, show as "1  GB", and
    // 2097151 sectors as "1023  MB".
    const uint64_t gib = sectors / kSectorsPerGiB;
    if (gib >= 1) return std::to_string(gib) + "  GB";
    return std::to_string(sectors / kSectorsPerMiB) + "  MB";
}

std::string RegionText(uint64_t first, uint64_t last) {
    return std::to_string(first) + "---" + std::to_string(last) + "   Sectors";
}

std::string SummaryPathText(const std::string& path) { return ShortenText(path, kSummaryPathChars, "......"); }

std::string RunPathText(const std::string& path) { return ShortenText(path, kRunPathChars, "........."); }

std::string UnreadableSectorsText(uint64_t sectors) {
    if (sectors == 0) return {};
    char text[160];
    // The format comes from the string resources and must take one unsigned long long; a text
    // longer than the buffer is cut.
    std::snprintf(text, sizeof text, velta::ui::LoadStr(kStrUnreadableSectors).c_str(),
                  static_cast<unsigned long long>(sectors));
    return text;
}

std::string CompressionLevelText(int level) {
    switch (level) {
    case -1: return velta::ui::LoadStr(kStrLevelNone);
    case 1: return velta::ui::LoadStr(kStrLevelFastest);
    case 5: return velta::ui::LoadStr(kStrLevelNormal);
    case 9: return velta::ui::LoadStr(kStrLevelMaximum);
    default: return {};
    }
}

CompressionChoice CompressionFor(bool compress, int levelIndex) {
    if (!compress) return {0, -1};
    // An index outside the table, such as -1 for no selection, falls back to the first entry,
    // level 1.
    if (levelIndex < 0 || levelIndex >= static_cast<int>(std::size(kLevels))) levelIndex = 0;
    return {kZlibMethod, kLevels[levelIndex]};
}

uint32_t SliceSectorsFor(bool split, int sliceIndex) {
    if (!split) return kDefaultSliceSectors;
    if (sliceIndex < 0 || sliceIndex >= static_cast<int>(std::size(kSlices))) sliceIndex = 0;
    return kSlices[sliceIndex];
}

std::string RemainingTimeText(uint64_t totalBlocks, int64_t blocksDone, uint64_t elapsedMs) {
    // The test for blocks done also keeps the division below from dividing by zero.
    if (elapsedMs < kCalculatingMs || blocksDone <= 0) return velta::ui::LoadStr(kStrCalculating);
    const uint64_t done = static_cast<uint64_t>(blocksDone);
    // A count past the total leaves 0 blocks instead of wrapping round, and the text then shows
    // "00:00:01".
    const uint64_t left = totalBlocks > done ? totalBlocks - done : 0;
    // Multiplying before dividing keeps the precision, and 128 bits keep the product from
    // overflowing. With 250 of 1000 blocks done in 60000 ms, 750 * 60000 / 250 is 180000 ms, so
    // 181 seconds and "00:03:01".
    const uint64_t s = Clamp64(static_cast<unsigned __int128>(left) * elapsedMs / done / 1000 + 1);
    char text[64];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
                  static_cast<unsigned long long>((s % 3600) / 60), static_cast<unsigned long long>((s % 3600) % 60));
    return text;
}

std::string FirstBlockEstimateText(uint64_t firstBlockMs, uint64_t totalBlocks) {
    // For example, 250 ms for the first block and 1000 blocks give 250000 ms, shown as "0:4:10".
    const uint64_t estimate = Clamp64(static_cast<unsigned __int128>(firstBlockMs) * (totalBlocks & 0xFFFFFFFFull));
    char text[64];
    std::snprintf(text, sizeof text, "%llu:%llu:%llu", static_cast<unsigned long long>(estimate / 3600000),
                  static_cast<unsigned long long>((estimate / 1000 / 60) % 60),
                  static_cast<unsigned long long>((estimate / 1000) % 60));
    return text;
}

uint64_t FreeSpaceWatchFor(uint64_t firstSector, uint64_t lastSector) {
    // Halving turns sectors into KiB and 1024 turns those into MiB: 2048 to 6144 gives 4096 / 2 /
    // 1024 = 2. The comparison keeps a reversed range from wrapping round.
    return lastSector > firstSector ? (lastSector - firstSector) / 2 / 1024 : 0;
}

std::string ReplaceImageQuestion(const std::vector<std::string>& files) {
    std::string list;
    // One line is kept back for the count, so the list never exceeds eight lines: eight files are
    // all named, while nine give seven names and a line for the other two.
    const size_t shown = files.size() > kReplaceListedFiles ? kReplaceListedFiles - 1 : files.size();
    for (size_t i = 0; i < shown; ++i) list += files[i] + "\n";
    if (shown < files.size()) {
        char more[96];
        std::snprintf(more, sizeof more, velta::ui::LoadStr(kStrMoreSlices).c_str(), static_cast<unsigned>(files.size() - shown));
        list += std::string(more) + "\n";
    }
    if (!list.empty()) list.pop_back();
    const std::string format = velta::ui::LoadStr(kStrReplaceImage);
    // The list replaces its placeholder in the format, so both lengths plus the terminator are
    // enough room. File names are passed as an argument, so a percent sign in one is printed as it
    // is.
    std::vector<char> text(format.size() + list.size() + 1);
    std::snprintf(text.data(), text.size(), format.c_str(), list.c_str());
    return text.data();
}
