// The program folder (log, scan states, "SaveScan"), where its own files go while a job reads a source, and the
// folders its resources are read from.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velta {

// The folder that holds the running executable, without a trailing slash.
std::string ModuleDirectory();

// The folder of the program when it is writable, else $XDG_DATA_HOME/velta-recovery (created on demand);
// empty when neither can be had.
std::string ProgramFolder();
// The same folder, never created: empty when it cannot be named.
std::string ProgramFolderPath();

// Where the program's own files (log, update record, scan states, crash reports) are written. A program that holds
// them writes none until a job's source is known, so that nothing of its own lands on a volume it reads.
enum class OwnFilesState { kProgramFolder, kHeld, kElsewhere, kNowhere };
struct OwnFilesPlace {
    OwnFilesState state = OwnFilesState::kProgramFolder;
    std::string folder;  // empty while held and when no folder off the source could be had
};

// From now on nothing of the program's own is written: what would be, waits in memory until PlaceOwnFiles.
void HoldOwnFiles();
// Holds again for the next job's source, when the files were ever held (a program that never holds is left alone).
void HoldOwnFilesForNewSource();
bool OwnFilesHeld();
// Whether the files were ever held: the program places them for each job's source from then on.
bool OwnFilesManaged();
OwnFilesPlace CurrentOwnFilesPlace();
// The folder to write own files into now: the program folder unless held or placed elsewhere; empty while held
// or with no place.
std::string OwnFilesFolder();

// Whether a folder (one that exists) lies on the source the job reads.
using LiesOnSource = std::function<bool(const std::string& folder)>;
// The first of the program folder, $XDG_RUNTIME_DIR/velta-recovery and $TMPDIR (else /tmp)/velta-recovery-UID
// whose nearest existing folder does not lie on the source, created only once it is chosen; none when each lies
// there or cannot be made. The hook then runs with the place, which stays until the next hold.
OwnFilesPlace PlaceOwnFiles(const LiesOnSource& liesOnSource);
// At the end of the program, files still held go where the last job placed them, or into the program folder when
// no job read a source.
OwnFilesPlace PlaceOwnFilesAtEnd();
// What writes the held files once they have a place: set once by the program at start.
void SetOwnFilesPlacedHook(std::function<void(const OwnFilesPlace&)> hook);
// What stops writing the program's files each time they are held again (the log, the crash reports).
void SetOwnFilesHeldHook(std::function<void()> hook);
// Tests only: back to a program that never held its files, without a hook.
void ForgetOwnFilesForTests();

// The user's runtime folder ($XDG_RUNTIME_DIR when it names a folder), never the one the program set up for the
// toolkit; empty when there is none.
std::string RuntimeFolder();
// The runtime folder the program gave the toolkit when the user had none (that folder is not the user's).
void SetToolkitRuntimeFolder(const std::string& folder);
// Where a crash before any source is known leaves its report: the runtime folder, else the program folder.
std::string PreSourceReportFolder();

// Where a found file that must be a file (too big for memory, or for a viewer of its own) is put while it is
// shown: a private folder of this process in the place of the program's own files, made on demand; empty while
// the files are held or have no place.
std::string ScratchFolder();
// Removes the scratch folder and everything in it (when done with a place, and at exit).
void RemoveScratchFolder();
// Removes the scratch folders that ended processes left in folder (a crash's leftovers).
void SweepScratchLeftovers(const std::string& folder);
// Removes the folders named prefix + PID in folder whose process has ended and which this user owns.
void RemoveEndedProcessFolders(const std::string& folder, const std::string& prefix);

// Where a resource ("info", "CustomFileScript", the help) is looked for: beside the program, then the share folder.
std::vector<std::string> ResourceFolders();

// The first existing path of name in the resource folders, or empty.
std::string FindResource(const std::string& name);

}  // namespace velta
