// Names, promotion, archive copies, the result description and removal of the mode's state files.
#include "wizard/scanstate/StateFiles.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "engine/scanstate/CRSData.h"
#include "platform/Log.h"
#include "platform/ProgramFolder.h"
#include "wizard/scanstate/StateFileCommit.h"

namespace velta::scanstate {
namespace {

bool SystemLocalTime(std::tm* out) {
    const std::time_t now = std::time(nullptr);
    return localtime_r(&now, out) != nullptr;
}

LocalTimeSource g_localTime = SystemLocalTime;

// The reader is shared: whatever opened it closes it on every path.
struct ReaderSession {
    explicit ReaderSession(const std::string& path) : reader(GetRdfReader()), open(reader->Open(path.c_str(), false)) {}
    ~ReaderSession() { reader->Close(); }
    CRSDataEx* reader;
    bool open;
};

bool IsValidStateFile(const std::string& path, bool& opened) {
    ReaderSession s(path);
    opened = s.open;
    return s.open && s.reader->IsValidFile();
}

}  // namespace

bool StateFilesForMode(int mode, StateFileNames& out) {
    const char* temp = nullptr;
    const char* last = nullptr;
    if (mode == kModeComplete) {
        temp = kCompleteTempName;
        last = kCompleteLastName;
    } else if (mode == kModeLost) {
        temp = kLostTempName;
        last = kLostLastName;
    } else {
        return false;
    }
    const std::string folder = ProgramFolder();
    if (folder.empty()) return false;
    out.temp = folder + "/" + temp;
    out.last = folder + "/" + last;
    return true;
}

bool StateFilesFor(IWizardPageController* controller, StateFileNames& out) {
    return controller != nullptr && StateFilesForMode(controller->GetRecoveryMode(), out);
}

void SetLocalTimeSource(LocalTimeSource source) { g_localTime = source != nullptr ? source : SystemLocalTime; }

std::string ArchiveFolder() {
    const std::string folder = ProgramFolder();
    if (folder.empty()) return {};
    const std::string archive = folder + "/" + kArchiveFolderName;
    std::error_code ec;
    std::filesystem::create_directories(archive, ec);
    return std::filesystem::is_directory(archive, ec) ? archive : std::string{};
}

std::string MakeTimestampedStateName() {
    std::tm t{};
    if (!g_localTime(&t)) return {};
    char name[64];
    std::snprintf(name, sizeof name, "%u-%u-%u-%u-%u-%u%s", static_cast<unsigned>(t.tm_mon + 1),
                  static_cast<unsigned>(t.tm_mday), static_cast<unsigned>(t.tm_year + 1900),
                  static_cast<unsigned>(t.tm_hour), static_cast<unsigned>(t.tm_min), static_cast<unsigned>(t.tm_sec),
                  kCompleteTempName);
    return name;
}

std::string MakeArchiveStatePath() {
    const std::string name = MakeTimestampedStateName();
    if (name.empty()) return {};
    const std::string folder = ArchiveFolder();
    return folder.empty() ? std::string{} : folder + "/" + name;
}

bool PromoteTempStateFile(IWizardPageController* controller) {
    StateFileNames files;
    if (!StateFilesFor(controller, files)) return false;
    bool opened = false;
    if (!IsValidStateFile(files.temp, opened)) return true;
    if (::rename(files.temp.c_str(), files.last.c_str()) != 0) {
        ReleaseTrace("Failed to repalce file, Error code:%d", errno);
        return false;
    }
    SyncFolderOf(files.last);
    return true;
}

bool ArchiveTempStateFile(IWizardPageController* controller) {
    StateFileNames files;
    if (!StateFilesFor(controller, files)) return false;
    const std::string archive = MakeArchiveStatePath();
    if (archive.empty()) return false;
    bool opened = false;
    if (!IsValidStateFile(files.temp, opened)) return true;
    const std::string copy = CopyToSibling(files.temp, archive);
    if (copy.empty() || !CommitAsNew(copy, archive)) {
        ReleaseTrace("Failed to repalce file, Error code:%d", errno);
        return false;
    }
    return true;
}

bool ReadLastResultInfo(IWizardPageController* controller, std::string& out) {
    out.clear();
    StateFileNames files;
    if (!StateFilesFor(controller, files)) return false;
    ReaderSession s(files.last);
    if (!s.open) return false;
    const bool valid = s.reader->IsValidFile();
    if (valid) {
        char text[kResultInfoSize] = {};
        try {
            s.reader->GetDescription(text, static_cast<int>(sizeof text));
        } catch (const CRSException& e) {
            ReleaseTrace("Failed to get reuslt info, Error code:%d", e.GetErrorCode());
            return false;
        }
        out = text;
    }
    return valid;
}

bool DeleteLastStateFile(IWizardPageController* controller) {
    StateFileNames files;
    if (!StateFilesFor(controller, files)) return false;
    return ::unlink(files.last.c_str()) == 0;
}

}  // namespace velta::scanstate
