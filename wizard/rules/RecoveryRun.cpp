// The ticked selection from a tree's totals and the result lines of a recovery.
#include "wizard/rules/RecoveryRun.h"

#include "engine/model/CFileNode.h"
#include "platform/Log.h"

TickedSelection TickedFilesOf(const CFileSystemNode* root) {
    TickedSelection out;
    FileStatistics s{};
    if (root == nullptr || !root->GetStatistics(&s)) return out;
    out.files = s.checkedFiles;
    out.bytes = s.checkedSize;
    out.encryptedFiles = s.checkedEncryptedFiles;
    return out;
}

std::vector<std::string> RecoveryResultLines(const RecoveryRunResult& result, const std::string& target) {
    return {std::to_string(result.toRecover) + " File are to be recovered, recovered " + std::to_string(result.recovered),
            "Files are saved in " + target};
}

void LogRecoveredCount(const RecoveryRunResult& result, const std::string& target) {
    for (const std::string& line : RecoveryResultLines(result, target)) LogInfo("%s", line.c_str());
}
