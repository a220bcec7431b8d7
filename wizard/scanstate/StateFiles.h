// The state files of the complete-recovery and lost-partition modes in the program folder, the archive copies in
// "SaveScan/", and what the wizard does with them between runs.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "wizard/IWizardPageController.h"

namespace velta::scanstate {

inline constexpr const char* kCompleteTempName = "zarncstemp.rdf";
inline constexpr const char* kCompleteLastName = "zarncslast.rdf";
inline constexpr const char* kLostTempName = "zarnlpstemp.rdf";
inline constexpr const char* kLostLastName = "zarnlpslast.rdf";
inline constexpr const char* kArchiveFolderName = "SaveScan";
inline constexpr size_t kResultInfoSize = 260;

struct StateFileNames {
    std::string temp;
    std::string last;
};

// The two files of a mode (1 complete, 2 lost) in the folder of the program's own files; false for any other mode
// or without that folder. While those files are held they are named in the program folder, to be read only, and a
// temp file whose promotion waits stands for the last one.
bool StateFilesForMode(int mode, StateFileNames& out);
bool StateFilesFor(IWizardPageController* controller, StateFileNames& out);

// Tests set the local time the archive names are made from; nullptr restores the clock.
using LocalTimeSource = bool (*)(std::tm* out);
void SetLocalTimeSource(LocalTimeSource source);

// "SaveScan/" in the folder of the program's own files, created when missing; empty when it cannot be had. While
// those files are held, the program folder's "SaveScan/" or the program folder itself when they exist, never made.
std::string ArchiveFolder();
// month-day-year-hour-minute-second (no leading zeros) followed by "zarncstemp.rdf"; empty when the clock fails.
std::string MakeTimestampedStateName();
// The archive path of now, in a created "SaveScan/"; empty when the clock, the folder or its creation fails.
std::string MakeArchiveStatePath();

// Whether the file at path holds a whole saved scan of the mode (1 complete, 2 lost) stored as kind: a valid header,
// every section decoding to its end and the last ending where the file ends, the controller chain, the mode's
// device record and the engine's sections the kind needs, each loading as a restore loads it. False with the reason
// otherwise; kind 0 (nothing saved) is never whole.
bool StateFileReadsWhole(const std::string& path, int mode, uint32_t kind, std::string& reason);
// The same for the kind stored in the file's own header.
bool StateFileReadsWhole(const std::string& path, int mode, std::string& reason);

// The previous run's temp file becomes the last one only when it reads whole; otherwise the last one stays and
// the log names the temp file set aside.
bool PromoteTempStateFile(IWizardPageController* controller);
// A whole temp file is copied into "SaveScan/" under the name of now, never over an existing copy.
bool ArchiveTempStateFile(IWizardPageController* controller);
// The description of a last file that reads whole.
bool ReadLastResultInfo(IWizardPageController* controller, std::string& out);
// Removes what saves killed before their rename left beside the state files of both modes and the archive copies
// ("zarncstemp.rdf.XXXXXX"), once a folder, before any save runs there; nothing while the files are held.
void RemoveLeftoverStateSiblings();
bool DeleteLastStateFile(IWizardPageController* controller);

// Promotion, marking, removal and the copy of a restored file are asked of the state files while the program's
// own files are held: each waits here and runs once they are placed. Work about the program folder's own files
// (programFolderOnly) is dropped when they go elsewhere; all of it when they have no place.
bool RunWhenOwnFilesPlaced(bool programFolderOnly, std::function<void()> work);
// Runs what waited, after the place was decided (the program calls it from its placement hook).
void RunHeldStateWork();

}  // namespace velta::scanstate
