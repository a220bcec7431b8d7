// The recovery log's lines, formatted as the log of earlier versions wrote them so that runs can be compared.
#include "wizard/RecoveryLog.h"

#include <cinttypes>
#include <cstdio>
#include <string_view>

#include "engine/model/FileSystemType.h"
#include "engine/search/CSearchedPartitionInfo.h"
#include "engine/search/FoundPartition.h"
#include "platform/Log.h"
#include "storage/device/DeviceListItem.h"

namespace {

// Builds the recovery log's lines as text and hands them to LogInfo. The Format functions only
// build strings, and the Log functions print them through a "%s" format, so a percent sign in a
// label or path is printed and not read as a format. A table is made as a whole list of lines
// first, then logged line by line. The step texts are picked by step number, so their order must
// match the RecoveryLogStep values, and the column widths of headers and rows must be changed
// together.
constexpr const char* kStepTexts[kRecoveryLogSteps] = {
    "Performing Deleted File Recovery...",
    "Performing Complete File Recovery...",
    "Performing Partition Recovery...",
    "User abort.",
    "Found nothing.",
    "Completely search the selected device.",
    "Displaying directory tree.",
    "Restoring files...",
    "Restoring last recovery...",
    "Failed to restore last recovery.",
    "Completely restore last recovery.",
    "Did not find any possible partition. Building RAW file tree.",
    "Did not find any lost partition. Performing intelligent search.",
    "Did not find any RAWfiles",
};

constexpr std::string_view kSearchedHeader =
    " NO.       FS  Suggestion  MFiles  MFolders     StartSect    DtAreaSect  ClstSize     TotalSect";
constexpr std::string_view kLostHeader = " NO.       FS     StartSect     TotalSect";
// A row is 95 characters wide while its values fit: columns of 4, 7, 10, 6, 8, 12, 12, 8 and 12
// plus eight gaps of two. The rule runs one further.
constexpr size_t kSearchedRule = 96;
// Columns of 4, 7, 12 and 12 with three gaps of two make 41 characters, and the rule runs four
// further.
constexpr size_t kLostRule = 45;
constexpr size_t kModeTextSize = 50;
constexpr size_t kScoreTextSize = 20;

// Formats twice: the first pass measures, the second prints into a string of that size, so long
// paths are not cut. Arguments go straight to snprintf, so a std::string must be passed as
// c_str(). A temporary's c_str() is good here because the temporary lives until the caller's full
// expression ends.
template <class... Args>
std::string Format(const char* format, Args... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    // A format error (negative) and an empty result both come back as an empty string.
    if (n <= 0) return {};
    // The extra byte takes the terminator snprintf writes: a text of 41 characters gets 42 bytes,
    // and the resize below drops the last.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, args...);
    out.resize(static_cast<size_t>(n));
    return out;
}

// The mode text sits in a buffer of 50 characters; both texts fit.
std::string ModeText(bool quick) {
    const std::string text = quick ? "Quick searching" : "Intelligent searching";
    return text.substr(0, kModeTextSize - 1);
}

// Fields of stored records may lack their terminator; they are read up to their size.
std::string Field(const char* text, size_t size) {
    // The size is tested before the character, so a field filled to its end is never read beyond
    // it.
    size_t n = 0;
    while (n < size && text[n] != '\0') ++n;
    return std::string(text, n);
}

void LogLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) LogInfo("%s", line.c_str());
}

}  // namespace

std::string FormatRecoveryModeLine(int step) {
    if (step < 0 || step >= kRecoveryLogSteps) return {};
    // Steps 0 to 2, the mode openings, get a line break in front, which sets a new run off from
    // the lines before it. This relies on the three modes coming first in the enumeration.
    if (step <= kLogLostMode) return Format("\r\n%s", kStepTexts[step]);
    return kStepTexts[step];
}

// The padding is part of the text, because the rows print it with a plain %s. A new name must also
// fill seven characters, as NTFS does with three leading spaces, or the columns after it shift.
std::string PaddedFileSystemName(uint32_t type) {
    switch (type) {
    case kFsFat12: return "  FAT12";
    case kFsFat16: return "  FAT16";
    case kFsFat32: return "  FAT32";
    case kFsNtfs: return "   NTFS";
    case kFsExt2: return "   EXT2";
    case kFsExt3: return "   EXT3";
    case kFsRaw: return "    RAW";
    case kFsExFat: return "  EXFAT";
    default: return "UNKNOWN";
    }
}

std::string FormatSearchDeviceLine(const DeviceListItem& item, bool quick) {
    const std::string mode = ModeText(quick);
    if (item.kind == kDeviceEntryImage) {
        return Format("%s image file device - %s at %s", mode.c_str(), Field(item.caption, sizeof item.caption).c_str(),
                      Field(item.imagePath, sizeof item.imagePath).c_str());
    }
    // Only a capital letter is shown as it is. Zero, a lower-case letter or any other value
    // becomes '*', so such an entry reads "*:label(type)".
    const char letter = item.driveLetter >= 'A' && item.driveLetter <= 'Z' ? item.driveLetter : '*';
    return Format("%s partition device - %c:%s(%s)", mode.c_str(), letter, Field(item.label, sizeof item.label).c_str(),
                  FileSystemTypeName(item.fileSystemType));
}

std::string FormatLostSearchDeviceLine(const LostSearchDevice& device, bool quick) {
    const std::string mode = ModeText(quick);
    // The image flag is tested first, so usb has no effect on an image entry.
    if (device.image) return Format("%s image file - %s at %s", mode.c_str(), device.caption.c_str(), device.imagePath.c_str());
    return Format(device.usb ? "%s usb disk device - %s" : "%s disk device - %s", mode.c_str(), device.description.c_str());
}

std::string FormatSearchedPartitionRow(const CSearchedPartitionInfo& info, int row) {
    char score[kScoreTextSize];
    // The score fills its ten-character column here, so 0.5 becomes six spaces and "0.50". An
    // overlong number is cut at 19 characters.
    std::snprintf(score, sizeof score, "%10.2f", info.rankScore);
    // The last column shows the low 32 bits of the count as a signed number, as the table always has.
    const auto total = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(info.totalSectors)));
    // The two sector positions keep their full 64 bits, while a total of 3,000,000,000 sectors is
    // printed as -1294967296.
    return Format("%4d  %s  %s  %6" PRId64 "  %8" PRId64 "  %12" PRId64 "  %12" PRId64 "  %8d  %12d", row,
                  PaddedFileSystemName(info.fileSystemType).c_str(), score, info.matchedFiles, info.matchedFolders,
                  info.startSector, info.cluster0Sector, static_cast<int>(info.sectorsPerCluster), total);
}

std::vector<std::string> FormatSearchedPartitions(const std::vector<const CSearchedPartitionInfo*>& list) {
    if (list.empty()) return {"Did not find any possible partition."};
    std::vector<std::string> lines = {"Searched partition list:", std::string(kSearchedRule, '-'), std::string(kSearchedHeader)};
    int row = 0;
    for (const CSearchedPartitionInfo* info : list) {
        // A null entry prints nothing but still uses up its number: a list of A, null, B gives
        // rows 0 and 2, so a row number remains the index in the list.
        if (info != nullptr) lines.push_back(FormatSearchedPartitionRow(*info, row));
        ++row;
    }
    lines.emplace_back(kSearchedRule, '-');
    return lines;
}

std::string FormatLostPartitionRow(const FoundPartition& record, int row) {
    // The casts give the arguments the 64-bit signed type that PRId64 expects.
    return Format("%4d  %s  %12" PRId64 "  %12" PRId64, row, PaddedFileSystemName(record.fileSystemType).c_str(),
                  static_cast<int64_t>(record.start), static_cast<int64_t>(record.sectors));
}

std::vector<std::string> FormatLostPartitions(const std::vector<const FoundPartition*>& list) {
    if (list.empty()) return {"Did not find any lost partition."};
    std::vector<std::string> lines = {"Lost partition list:", std::string(kLostRule, '-'), std::string(kLostHeader)};
    int row = 0;
    for (const FoundPartition* record : list) {
        // Nulls are skipped and counted as in the candidate table, so the numbers stay list
        // indexes.
        if (record != nullptr) lines.push_back(FormatLostPartitionRow(*record, row));
        ++row;
    }
    lines.emplace_back(kLostRule, '-');
    return lines;
}

std::vector<std::string> FormatRecoveredCount(int recovered, int toRecover, const std::string& targetPath) {
    // The text names the two counts in the reverse of the parameter order: recovered 3 and
    // toRecover 5 give "5 File are to be recovered, recovered 3".
    return {Format("%d File are to be recovered, recovered %d", toRecover, recovered),
            Format("Files are saved in %s", targetPath.c_str())};
}

void LogRecoveryMode(int step) {
    const std::string line = FormatRecoveryModeLine(step);
    if (!line.empty()) LogInfo("%s", line.c_str());
}

void LogSearchDeviceLine(const DeviceListItem& item, bool quick) { LogInfo("%s", FormatSearchDeviceLine(item, quick).c_str()); }

void LogLostSearchDeviceLine(const LostSearchDevice& device, bool quick) {
    LogInfo("%s", FormatLostSearchDeviceLine(device, quick).c_str());
}

void LogSearchedPartitions(const std::vector<const CSearchedPartitionInfo*>& list) { LogLines(FormatSearchedPartitions(list)); }

void LogSearchedPartitionRow(const CSearchedPartitionInfo& info, int row) {
    LogInfo("%s", FormatSearchedPartitionRow(info, row).c_str());
}

void LogLostPartitions(const std::vector<const FoundPartition*>& list) { LogLines(FormatLostPartitions(list)); }

void LogLostPartitionRow(const FoundPartition& record, int row) { LogInfo("%s", FormatLostPartitionRow(record, row).c_str()); }

void LogRecoveredCount(int recovered, int toRecover, const std::string& targetPath) {
    LogLines(FormatRecoveredCount(recovered, toRecover, targetPath));
}
