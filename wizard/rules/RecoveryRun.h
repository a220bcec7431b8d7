// What the file page's Recover works from and leaves behind: the ticked files of the shown tree, and the counts,
// output folders and log lines of the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CFileSystemNode;

struct TickedSelection {
    uint32_t files = 0;
    uint64_t bytes = 0;           // what the target must have room for
    uint32_t encryptedFiles = 0;
};

// From the root's kept totals; nothing is ticked without a root.
TickedSelection TickedFilesOf(const CFileSystemNode* root);

// The counts of the last run and the dated folders it made, in the order the recovery made them.
struct RecoveryRunResult {
    int toRecover = 0;
    int recovered = 0;
    std::vector<std::string> outputFolders;
};

// "N File are to be recovered, recovered M" and "Files are saved in PATH", in the order they are logged.
std::vector<std::string> RecoveryResultLines(const RecoveryRunResult& result, const std::string& target);
// Writes those lines to the program log.
void LogRecoveredCount(const RecoveryRunResult& result, const std::string& target);
