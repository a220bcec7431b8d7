// Names read from a disk made safe as one path component, and the numbered names of clashes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr size_t kMaxNameComponentBytes = 255;

// "/", NUL and control characters become "_"; "", "." and ".." become "_"; names past 255 bytes are cut,
// keeping the extension and whole UTF-8 characters.
std::string CleanNameComponent(std::string_view raw);

// Splits at the last '.': "a.b.txt" gives "a.b" and ".txt"; no dot gives an empty extension.
void SplitExtension(const std::string& name, std::string& stem, std::string& extension);

// name + suffix, name cut so the whole fits 255 bytes.
std::string AppendToNameComponent(const std::string& name, const std::string& suffix);

// stem + "_" + three digits + extension ("%s_%03d%s"), the stem cut so the whole fits 255 bytes.
std::string NumberedFileName(const std::string& name, int number);
// name + "_" + at least three digits ("%s_%03d"), cut likewise.
std::string NumberedFolderName(const std::string& name, int number);

// The text with control characters (and the backslash itself) shown as \xNN, so a name cannot start a line
// of its own in the log.
std::string EscapeForLog(std::string_view text);
