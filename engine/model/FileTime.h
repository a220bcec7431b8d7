// Windows file times as plain counts of 100 ns since 1601-01-01 UTC, and the FAT date/time conversion.
#pragma once

#include <cstdint>

using FILETIME = uint64_t;

// A FAT date word and time word (2-second units, no time zone) as a FILETIME; false for a date or time that
// does not exist (day 0, month 13, 30 February, hour 24, minute 60, second 60 or more).
bool DosDateTimeToFileTime(uint16_t dosDate, uint16_t dosTime, FILETIME* out);
