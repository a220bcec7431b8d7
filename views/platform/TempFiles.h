// A private folder for preview files (0700, made once per process) and files created in it exclusively.
#pragma once

#include <string>

namespace velta::views {

// The folder, created mode 0700 under $TMPDIR (else /tmp) on first use; an existing path that is not our own
// private folder is never used. Empty when none could be made.
std::string PrivateTempFolder();

// A new file "<prefix>XXXXXX<suffix>" in the private folder, created with O_EXCL and mode 0600; its path, or
// empty when it could not be made. The file is left empty and closed.
std::string CreateTempFile(const std::string& prefix, const std::string& suffix = {});

// Makes the folder under parent instead (tests); returns the folder or empty.
std::string MakePrivateFolderIn(const std::string& parent);

}  // namespace velta::views
