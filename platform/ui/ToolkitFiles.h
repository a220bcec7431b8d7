// The toolkit's own files (the file dialogs' settings, its runtime folder, caches) kept off every disk.
#pragma once

#include <string>

namespace velta::ui {

// Before the application object: the toolkit's settings and caches go into a private folder of this process on a
// memory file system (the user's runtime folder, else /dev/shm), and so does its runtime folder when the user has
// none; with no such file system they go nowhere. Leftovers of ended processes there are removed. Returns the
// folder, or empty for nowhere.
std::string KeepToolkitFilesOffDisks(const std::string& memoryBase = {});

// Removes the folder (also done at exit).
void RemoveToolkitFiles();

}  // namespace velta::ui
