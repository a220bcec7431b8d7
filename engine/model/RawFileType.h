// File-type codes: one process-wide table of 2000 rows and the lookup of a type by a file name's extension.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kRawFileTypeRows = 2000;
inline constexpr uint16_t kBuiltInTypeCount = 84;
inline constexpr uint32_t kFirstCustomType = 1000;
inline constexpr size_t kMaxExtensionLength = 4;

// Code 0 "Raw" means no type and is the answer of every failed lookup.
using RawFileType = uint16_t;

struct RawFileTypeRow {
    char extension[5];     // upper-case ASCII, NUL-padded
    char description[80];  // NUL-padded
};
static_assert(sizeof(RawFileTypeRow) == 85);

// The one table: rows 0 to 84 built in, 85 to 999 unused, 1000 to 1999 for custom signatures.
RawFileTypeRow* GetRawFileTypeTable();

// Builds the extension map of rows 1 to 84 (once; later calls do nothing).
void LoadFileTypeTable();

// The type of a name's extension (the part after the last dot, at most 4 characters, ASCII case ignored);
// 0 for names of 2 or fewer characters, without a dot, with the dot first, or with an unknown extension.
RawFileType RawFileTypeFromName(size_t nameLength, const char* name);
RawFileType RawFileTypeFromWideName(const char16_t* name, size_t nameLength);
