// The recovery log's fixed lines: the wizard's steps, the device being searched, the partition tables and the
// result counts. Each Format… function gives the line's text as the log receives it; each Log… writes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DeviceListItem;
struct FoundPartition;
class CSearchedPartitionInfo;

enum RecoveryLogStep : int {
    kLogDeleteMode = 0,
    kLogCompleteMode = 1,
    kLogLostMode = 2,
    kLogUserAbort = 3,
    kLogFoundNothing = 4,
    kLogSearchDone = 5,
    kLogShowTree = 6,
    kLogRestoringFiles = 7,
    kLogRestoring = 8,
    kLogRestoreFailed = 9,
    kLogRestoreDone = 10,
    kLogNoPartitionRaw = 11,
    kLogNoLostPartition = 12,
    kLogNoRawFiles = 13,
};
inline constexpr int kRecoveryLogSteps = 14;

// The step line; empty for a number outside 0..13 (nothing is logged then).
std::string FormatRecoveryModeLine(int step);
// The device line of the deleted-file (quick) and deep-scan modes.
std::string FormatSearchDeviceLine(const DeviceListItem& item, bool quick);

// What the lost-partition mode's device line names: a disk (with its description and bus) or an image entry.
struct LostSearchDevice {
    bool image = false;
    bool usb = false;
    std::string description;  // a disk's description
    std::string caption;      // an image's caption
    std::string imagePath;
};
std::string FormatLostSearchDeviceLine(const LostSearchDevice& device, bool quick);

// The candidate table: one text a line.
std::vector<std::string> FormatSearchedPartitions(const std::vector<const CSearchedPartitionInfo*>& list);
std::string FormatSearchedPartitionRow(const CSearchedPartitionInfo& info, int row);
std::vector<std::string> FormatLostPartitions(const std::vector<const FoundPartition*>& list);
std::string FormatLostPartitionRow(const FoundPartition& record, int row);
// The two result lines of a recovery.
std::vector<std::string> FormatRecoveredCount(int recovered, int toRecover, const std::string& targetPath);

// The type as the tables print it: seven characters, right-aligned; "UNKNOWN" for 7 and any unknown code.
std::string PaddedFileSystemName(uint32_t type);

void LogRecoveryMode(int step);
void LogSearchDeviceLine(const DeviceListItem& item, bool quick);
void LogLostSearchDeviceLine(const LostSearchDevice& device, bool quick);
void LogSearchedPartitions(const std::vector<const CSearchedPartitionInfo*>& list);
void LogSearchedPartitionRow(const CSearchedPartitionInfo& info, int row);
void LogLostPartitions(const std::vector<const FoundPartition*>& list);
void LogLostPartitionRow(const FoundPartition& record, int row);
void LogRecoveredCount(int recovered, int toRecover, const std::string& targetPath);
