// Names, promotion, archive copies, the result description and removal of the mode's state files.
#include "wizard/scanstate/StateFiles.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <unistd.h>
#include <vector>

#include "engine/scanstate/CRSData.h"
#include "engine/scanstate/RdfLayout.h"
#include "engine/scanstate/StateFileCommit.h"
#include "engine/scanstate/searchers/StateSectionLoads.h"
#include "platform/Log.h"
#include "platform/ProgramFolder.h"
#include "wizard/scanstate/ControllerChain.h"
#include "wizard/state/DeviceRecordSections.h"

namespace velta::scanstate {
namespace {

bool SystemLocalTime(std::tm* out) {
    const std::time_t now = std::time(nullptr);
    return localtime_r(&now, out) != nullptr;
}

// Replaceable through SetLocalTimeSource. A source that returns false leaves
// MakeTimestampedStateName with an empty name, so no archive path is made.
LocalTimeSource g_localTime = SystemLocalTime;

// What the wizard asked of the state files while the program's files were held, done once they have a place.
struct HeldWork {
    bool programFolderOnly;  // about the program folder's own files: dropped when the files go elsewhere
    std::function<void()> run;
};
std::vector<HeldWork> g_heldWork;
// Per mode (1 complete, 2 lost), while held: the temp file stands for the last one, or the last one was removed.
bool g_promotionHeld[3] = {};
bool g_lastRemovedHeld[3] = {};
std::set<std::string> g_sweptFolders;

// Held, the state files are read where the program folder is and never written.
std::string StateFolder() { return OwnFilesHeld() ? ProgramFolderPath() : OwnFilesFolder(); }

// The reader is shared: whatever opened it closes it on every path.
struct ReaderSession {
    explicit ReaderSession(const std::string& path) : reader(GetRdfReader()), open(reader->Open(path.c_str(), false)) {}
    ~ReaderSession() { reader->Close(); }
    // Must stay declared before open: members are initialised in declaration order, and open is
    // computed through reader.
    CRSDataEx* reader;
    bool open;
};

// mkostemp's six characters after the name of a state file.
bool IsSiblingOf(const std::string& name, const std::string& base) {
    // The dot plus six characters: "zarncstemp.rdf" has 14 characters, so a sibling such as
    // "zarncstemp.rdf.a1B2c3" has 21.
    constexpr size_t kSuffix = 7;
    if (name.size() != base.size() + kSuffix || name.compare(0, base.size(), base) != 0 || name[base.size()] != '.')
        return false;
    for (size_t i = base.size() + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Removes the regular files of folder whose names isSibling accepts.
template <class Match>
void RemoveSiblingsIn(const std::string& folder, Match isSibling) {
    std::error_code ec;
    // Uses the error-code forms, so a folder that is missing or unreadable ends the loop quietly
    // instead of throwing.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // is_regular_file follows links, so a link to a regular file passes it; the separate
        // is_symlink test keeps links from being removed.
        if (!isSibling(name) || !it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        if (::unlink(it->path().c_str()) == 0) ReleaseTrace("Removed %s, left by a save that did not end", it->path().c_str());
    }
}

// The sections a restore of the mode as kind reads, over a file whose blocks all decoded.
bool HoldsWholeScan(RdfFileSummary summary, int mode, uint32_t kind, std::string& reason) {
    // The summary is taken by value because its kind is overwritten below; the caller's copy keeps
    // the kind read from the file.
    if (kind == kStateNone || kind > kRdfMaxStateKind) {
        reason = "it holds no saved scan";
        return false;
    }
    // Whole as the kind it is to be marked with, whatever it is marked with now.
    summary.header.stateKind = kind;
    if (!HasRdfSectionsForKind(summary, reason)) return false;
    // A lost-mode scan is tied to a disk record and a complete-mode scan to a volume record, so a
    // file of one mode is refused for the other unless it holds both.
    const RdfGuid& device = mode == kModeLost ? kDiskRecordSection : kVolumeRecordSection;
    if (!HasRdfSection(summary, kControllerChainSection) || !HasRdfSection(summary, device)) {
        reason = "it lacks the page chain or the device record";
        return false;
    }
    return true;
}

}  // namespace

// On false, out is left untouched, so callers must test the result before using the names.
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
    const std::string folder = StateFolder();
    if (folder.empty()) return false;
    out.temp = folder + "/" + temp;
    out.last = folder + "/" + last;
    // With a promotion waiting, both names are the temp file. Callers that read "the last one"
    // then get the newer scan without a rename. Past the mode checks above, mode is a valid index
    // here.
    if (g_promotionHeld[mode] && OwnFilesHeld()) out.last = out.temp;
    return true;
}

bool StateFilesFor(IWizardPageController* controller, StateFileNames& out) {
    return controller != nullptr && StateFilesForMode(controller->GetRecoveryMode(), out);
}

void SetLocalTimeSource(LocalTimeSource source) { g_localTime = source != nullptr ? source : SystemLocalTime; }

std::string ArchiveFolder() {
    const std::string folder = StateFolder();
    if (folder.empty()) return {};
    const std::string archive = folder + "/" + kArchiveFolderName;
    std::error_code ec;
    // Nothing may be created while held, so an existing folder is looked for instead: the archive
    // folder first, then the program folder.
    if (OwnFilesHeld()) {
        if (std::filesystem::is_directory(archive, ec)) return archive;
        return std::filesystem::is_directory(folder, ec) ? folder : std::string{};
    }
    std::filesystem::create_directories(archive, ec);
    // The folder's presence decides, not the result of the creation: one that already existed
    // counts, while a plain file of that name gives an empty path.
    return std::filesystem::is_directory(archive, ec) ? archive : std::string{};
}

std::string MakeTimestampedStateName() {
    std::tm t{};
    if (!g_localTime(&t)) return {};
    char name[64];
    // tm_mon counts from 0 and tm_year from 1900: tm_mon 2, tm_mday 5, tm_year 100 at 9:07:03
    // gives "3-5-2000-9-7-3zarncstemp.rdf". Two calls within the same second give the same name.
    std::snprintf(name, sizeof name, "%u-%u-%u-%u-%u-%u%s", static_cast<unsigned>(t.tm_mon + 1),
                  static_cast<unsigned>(t.tm_mday), static_cast<unsigned>(t.tm_year + 1900),
                  static_cast<unsigned>(t.tm_hour), static_cast<unsigned>(t.tm_min), static_cast<unsigned>(t.tm_sec),
                  kCompleteTempName);
    return name;
}

std::string MakeArchiveStatePath() {
    // The name comes first so that a failing clock returns before ArchiveFolder creates anything.
    const std::string name = MakeTimestampedStateName();
    if (name.empty()) return {};
    const std::string folder = ArchiveFolder();
    return folder.empty() ? std::string{} : folder + "/" + name;
}

// The file is judged as the kind passed in, not the one in its header. SaveCurrentMode relies on
// this to test a temp file before marking it. The section loads run last, only on a file whose
// layout and sections have passed.
bool StateFileReadsWhole(const std::string& path, int mode, uint32_t kind, std::string& reason) {
    RdfFileSummary summary;
    if (!ScanRdfLayout(path, summary, reason, true)) return false;
    return HoldsWholeScan(summary, mode, kind, reason) && StateSectionsLoad(path, kind, reason);
}

bool StateFileReadsWhole(const std::string& path, int mode, std::string& reason) {
    RdfFileSummary summary;
    if (!ScanRdfLayout(path, summary, reason)) return false;
    const uint32_t kind = summary.header.stateKind;
    return HoldsWholeScan(summary, mode, kind, reason) && StateSectionsLoad(path, kind, reason);
}

// True also covers having nothing to promote: no temp file, or one that does not read whole and
// stays where it is. False means the names could not be had or the rename failed.
bool PromoteTempStateFile(IWizardPageController* controller) {
    StateFileNames files;
    if (!StateFilesFor(controller, files)) return false;
    if (::access(files.temp.c_str(), F_OK) != 0) return true;
    std::string reason;
    if (!StateFileReadsWhole(files.temp, controller->GetRecoveryMode(), reason)) {
        ReleaseTrace("The scan state %s was set aside (%s); the last scan stays", files.temp.c_str(), reason.c_str());
        return true;
    }
    if (OwnFilesHeld()) {
        // Set before queueing, so that from now on StateFilesForMode names the temp file as the
        // last one. RunHeldStateWork clears it before the queued call runs, which then sees two
        // distinct names to rename between.
        g_promotionHeld[controller->GetRecoveryMode()] = true;
        // The queued call repeats the whole check, since the file may have changed meanwhile. It
        // keeps the bare pointer, so controller must live until the held work has run.
        return RunWhenOwnFilesPlaced(true, [controller] { PromoteTempStateFile(controller); });
    }
    // rename replaces an existing last file in one step, so a reader finds either the old scan or
    // the new one.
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
    std::string reason;
    // No whole temp file means nothing to archive, which counts as success.
    if (!StateFileReadsWhole(files.temp, controller->GetRecoveryMode(), reason)) return true;
    // The copy is written beside its destination and gets the archive name only when complete. A
    // run killed in between leaves a suffixed sibling, which RemoveLeftoverStateSiblings looks
    // for.
    const std::string copy = CopyToSibling(files.temp, archive);
    if (copy.empty() || !CommitAsNew(copy, archive)) {
        ReleaseTrace("Failed to repalce file, Error code:%d", errno);
        return false;
    }
    return true;
}

bool ReadLastResultInfo(IWizardPageController* controller, std::string& out) {
    // Cleared first, so a false return never leaves an earlier description in out.
    out.clear();
    StateFileNames files;
    if (!StateFilesFor(controller, files)) return false;
    // A removal asked for while held has not touched the file yet; the flag makes it read as
    // already gone.
    if (OwnFilesHeld() && g_lastRemovedHeld[controller->GetRecoveryMode()]) return false;
    std::string reason;
    if (!StateFileReadsWhole(files.last, controller->GetRecoveryMode(), reason)) {
        // A missing last file is an ordinary case and is not traced; only a present file that was
        // refused is.
        if (::access(files.last.c_str(), F_OK) == 0)
            ReleaseTrace("The last scan %s is not offered (%s)", files.last.c_str(), reason.c_str());
        return false;
    }
    // The wholeness check above has finished with the file by now. The session closes the shared
    // reader on the returns below, including the one from the catch.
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

void RemoveLeftoverStateSiblings() {
    const std::string folder = StateFolder();
    // The order of the tests matters: insert comes last, so a call made while held does not mark
    // the folder as swept. Its second is false for a folder already in the set.
    if (folder.empty() || OwnFilesHeld() || !g_sweptFolders.insert(folder).second) return;
    const std::string fixed[] = {kCompleteTempName, kCompleteLastName, kLostTempName, kLostLastName};
    RemoveSiblingsIn(folder, [&](const std::string& name) {
        for (const std::string& base : fixed)
            if (IsSiblingOf(name, base)) return true;
        return false;
    });
    // Archive copies are named by the clock: any "...zarncstemp.rdf" followed by mkostemp's suffix.
    const std::string tail = kCompleteTempName;
    RemoveSiblingsIn(folder + "/" + kArchiveFolderName, [&](const std::string& name) {
        // In "3-5-2000-9-7-3zarncstemp.rdf.a1B2c3", 35 characters long, dot is 28 and the 14
        // characters before it must be the tail. Names shorter than 7 get npos, because the
        // subtraction would wrap.
        const size_t dot = name.size() >= 7 ? name.size() - 7 : std::string::npos;
        return dot != std::string::npos && dot >= tail.size() && name.compare(dot - tail.size(), tail.size(), tail) == 0 &&
               IsSiblingOf(name, name.substr(0, dot));
    });
}

bool DeleteLastStateFile(IWizardPageController* controller) {
    StateFileNames files;
    if (!StateFilesFor(controller, files)) return false;
    if (OwnFilesHeld()) {
        // Returns false when there is nothing to remove or the removal is already waiting, so it
        // is queued once per mode.
        if (::access(files.last.c_str(), F_OK) != 0 || g_lastRemovedHeld[controller->GetRecoveryMode()]) return false;
        g_lastRemovedHeld[controller->GetRecoveryMode()] = true;
        // True here means the removal was accepted, not done. A promotion queued earlier runs
        // first, so this then removes the file that promotion put in place.
        return RunWhenOwnFilesPlaced(true, [controller] { DeleteLastStateFile(controller); });
    }
    return ::unlink(files.last.c_str()) == 0;
}

// The true it returns says the work was run, queued or dropped; the outcome of the work itself is
// not reported.
bool RunWhenOwnFilesPlaced(bool programFolderOnly, std::function<void()> work) {
    if (!OwnFilesHeld()) {
        if (!programFolderOnly || CurrentOwnFilesPlace().state == OwnFilesState::kProgramFolder) work();
        return true;
    }
    g_heldWork.push_back({programFolderOnly, std::move(work)});
    return true;
}

void RunHeldStateWork() {
    if (OwnFilesHeld()) return;
    std::vector<HeldWork> work;
    // The queue is emptied before anything runs, so a second call finds nothing to repeat.
    work.swap(g_heldWork);
    // Cleared even when there turns out to be no folder, so no flag outlives the work it stood
    // for.
    for (int mode = 0; mode < 3; ++mode) g_promotionHeld[mode] = g_lastRemovedHeld[mode] = false;
    const OwnFilesPlace place = CurrentOwnFilesPlace();
    if (place.folder.empty()) return;
    // The sweep must precede the queued work, which may create siblings of its own in the same
    // folder.
    RemoveLeftoverStateSiblings();
    // Runs in the order of asking: later work, such as a removal or the copy of a restored file,
    // depends on an earlier promotion having been done.
    for (HeldWork& w : work) {
        if (!w.programFolderOnly || place.state == OwnFilesState::kProgramFolder) w.run();
    }
}

}  // namespace velta::scanstate
