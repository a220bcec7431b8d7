// An image's ".edp" slice list as the open-image wizard reads, checks and rewrites it: one full path a line, each
// line ended by CR LF.
#pragma once

#include <string>
#include <vector>

// The text after the last "/" or "\" (lists written on Windows use backslashes); empty when there is none.
std::string GetFileNamePart(const std::string& path);
// Whether the slice opens for reading: a regular file (a device or a pipe named by a list is never opened).
bool SliceFileOpens(const std::string& path);

// The list's lines, each without its line end (only a trailing LF and one CR are taken off); endedByCrLf says for
// each whether it ended in CR LF. False when the list cannot be read or is larger than any list could be.
struct SliceListLines {
    std::vector<std::string> lines;
    std::vector<bool> endedByCrLf;
};
bool ReadSliceListLines(const std::string& listPath, SliceListLines& out);

// CheckSliceList: Ok when every line names a slice, ended by CR LF, whose file opens (a relative name is taken against
// the list's own folder); FormatError (message 179) for an empty list or an empty line; MissingSlice when a slice
// does not open.
enum class SliceListCheck { Ok, FormatError, MissingSlice };
SliceListCheck CheckSliceList(const std::string& listPath);

// Writes the paths, one a line with CR LF (a path that already ends in CR LF gets none), into a new file beside the
// list and renames it over the list, so a failed write leaves the old list whole. False with why when it failed.
bool WriteSliceListAtomically(const std::string& listPath, const std::vector<std::string>& paths, std::string& why);
