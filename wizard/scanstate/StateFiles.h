// The state files of the complete-recovery and lost-partition modes in the program folder, the archive copies in
// "SaveScan/", and what the wizard does with them between runs.
#pragma once

#include <ctime>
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

// The two files of a mode (1 complete, 2 lost) in the program folder; false for any other mode or without a
// program folder.
bool StateFilesForMode(int mode, StateFileNames& out);
bool StateFilesFor(IWizardPageController* controller, StateFileNames& out);

// Tests set the local time the archive names are made from; nullptr restores the clock.
using LocalTimeSource = bool (*)(std::tm* out);
void SetLocalTimeSource(LocalTimeSource source);

// "SaveScan/" in the program folder, created when missing; empty when it cannot be had.
std::string ArchiveFolder();
// month-day-year-hour-minute-second (no leading zeros) followed by "zarncstemp.rdf"; empty when the clock fails.
std::string MakeTimestampedStateName();
// The archive path of now, in a created "SaveScan/"; empty when the clock, the folder or its creation fails.
std::string MakeArchiveStatePath();

// The previous run's temp file becomes the last one when it is a valid state; an invalid or missing one is left.
bool PromoteTempStateFile(IWizardPageController* controller);
// A valid temp file is copied into "SaveScan/" under the name of now, never over an existing copy.
bool ArchiveTempStateFile(IWizardPageController* controller);
// The description of a valid last file.
bool ReadLastResultInfo(IWizardPageController* controller, std::string& out);
bool DeleteLastStateFile(IWizardPageController* controller);

}  // namespace velta::scanstate
