// The program folder (log, scan states, "SaveScan") and the folders its resources are read from.
#pragma once

#include <string>
#include <vector>

namespace velta {

// The folder that holds the running executable, without a trailing slash.
std::string ModuleDirectory();

// The folder of the program when it is writable, else $XDG_DATA_HOME/velta-recovery (created on demand);
// empty when neither can be had.
std::string ProgramFolder();

// Where a resource ("info", "CustomFileScript", the help) is looked for: beside the program, then the share folder.
std::vector<std::string> ResourceFolders();

// The first existing path of name in the resource folders, or empty.
std::string FindResource(const std::string& name);

}  // namespace velta
