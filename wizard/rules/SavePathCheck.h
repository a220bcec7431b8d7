// The checks of a folder chosen for recovered files, as codes with one message each, on POSIX paths.
#pragma once

#include <string>

#include "wizard/rules/TargetFileSystem.h"

enum SavePathCode : int {
    kSavePathOk = 0,
    kSavePathNoDisk = 1,         // removable media without a medium
    kSavePathNoDrive = 2,        // the folder does not exist
    kSavePathNotFormatted = 3,
    kSavePathInvalid = 4,        // a "." or ".." component
    kSavePathRamDisk = 5,
    kSavePathNotReady = 6,       // the device does not answer
    kSavePathNotWritable = 7,    // read-only, optical, or the probe file cannot be made
    kSavePathInvalidName = 8,    // not an absolute path
    kSavePathInvalidParameter = 9,
    kSavePathInvalidSymbol = 10, // a control character
    kSavePathTooLong = 11,       // over 245 characters
    kSavePathEmpty = 12,
};

inline constexpr size_t kMaxSavePathLength = 245;
// Created exclusively in the folder and removed at once: a file of the user's with this name is never touched.
inline constexpr char kWritabilityProbeName[] = "!t_1_e_s_2_3_t.tst";

// The first failed check in order, or 0: length, emptiness, absoluteness, dot components, control characters,
// existence, the file system (no medium, not ready, read-only or optical), then a probe file created and removed.
// Without probeFile the last check is left to the caller (ProbeFolderWritable): a folder on the source is not
// written to before the user agreed.
int ValidateSavePath(const std::string& path, const TargetFileSystemReader& read = ReadTargetFileSystem,
                     bool probeFile = true);

// The string id of a code's message (148 to 159); 160 for codes without one; 0 for 0 (nothing to show).
int SavePathErrorStringId(int code);

// Creates a new file in folder with O_EXCL (another unused name when the probe's name is taken), closes it and
// removes it; true when both worked.
bool ProbeFolderWritable(const std::string& folder);
