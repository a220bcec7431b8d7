// UTF-16 name pieces from FAT long-name and exFAT entries turned into the program's UTF-8 text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fattext {

// Reads count little-endian UTF-16 units from bytes, stopping at the first 0 unit.
std::u16string ReadUnits(const uint8_t* bytes, size_t count);

// UTF-8 of units; a lone surrogate becomes '_'.
std::string ToUtf8(const std::u16string& units);

// True when a unit is one of the characters a FAT name may not hold: " * / : < > ? \ |
bool IsForbiddenNameUnit(char16_t unit);

}  // namespace fattext
