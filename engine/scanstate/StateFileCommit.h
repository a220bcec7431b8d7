// Writing a state file so that a good one is never replaced by a failed or partial one: the bytes go to a new name
// beside the target, are flushed to the disk, and only then take the target's name.
#pragma once

#include <functional>
#include <string>

class CRSDataEx;
class IRSData;

namespace velta::scanstate {

// Writes a scan state through writer into a new sibling of target and renames it over target only when every
// write and the close succeeded and the file is synced. write throws the stream's CRSException on failure. On any
// failure target keeps what it held, nothing is left beside it, and reason says why in plain words.
bool SaveScanStateFile(CRSDataEx& writer, const std::string& target, const std::function<void(IRSData&)>& write,
                       std::string& reason);

// A new, empty file beside target ("target.XXXXXX"), closed again; empty when none can be made.
std::string MakeSiblingName(const std::string& target);

// Flushes the written file and its folder, then renames it over target. The written file is removed when any
// step fails, and target keeps what it held.
bool CommitOver(const std::string& written, const std::string& target);

// Flushes the written file, then gives it the name target only when no file has that name yet; the written file
// is removed either way. errno tells why it failed.
bool CommitAsNew(const std::string& written, const std::string& target);

// Copies source into a new sibling of target and answers that file's name, or empty (nothing left behind).
std::string CopyToSibling(const std::string& source, const std::string& target);

// True when both paths name the same file (same device and inode).
bool SameFile(const std::string& a, const std::string& b);

// Flushes a folder's entries after a rename or a link in it.
bool SyncFolderOf(const std::string& path);

}  // namespace velta::scanstate
