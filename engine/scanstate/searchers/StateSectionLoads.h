// Whether a scan-state file's engine sections load, as a restore loads them, without keeping what they hold.
#pragma once

#include <cstdint>
#include <string>

// Loads every engine section a state of kind needs (the searchers, hits and candidates; the file tree; the
// partition list of a disk) with the loaders a restore uses, and throws the objects away. A file whose blocks all
// decode can still be short of what its counts and records promise (a whole block cut off and the section's
// length mended): only its loaders can tell. False with the section and the reason in error.
bool StateSectionsLoad(const std::string& path, uint32_t kind, std::string& error);
