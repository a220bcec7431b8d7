// What kind of document a previewed file is: RTF, or a Word or Excel compound document.
#pragma once

#include <string>

namespace velta::views {

// Starts with "{\rt" in any case, and the last byte that is not NUL, LF or CR, looked for within the last 512
// bytes, is "}". Files of 4 bytes or fewer, and files that cannot be read, are not RTF.
bool IsRtfFile(const std::string& path);

// A compound document with a root-level stream "WordDocument", "Book" or "WorkBook".
bool IsOfficeCompoundFile(const std::string& path);
// Any readable compound document (the outside viewer's own check).
bool IsCompoundFile(const std::string& path);

}  // namespace velta::views
