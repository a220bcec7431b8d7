// The new-version check: weekly on its own while the main frame is created, and on demand from the caption menu.
// The time of the last check is the first 16 bytes of "update.ini" in the program folder.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/ui/UiClock.h"

inline constexpr int kProgramVersionNumber = 3100;
inline constexpr int64_t kNewVersionCheckPeriod = 604800;  // seven days, in seconds
inline constexpr size_t kUpdateRecordSize = 16;
inline constexpr const char* kUpdateRecordName = "update.ini";
inline constexpr const char* kUpdateInfoName = "wwwupdate.ini";

// The stored record: eight little-endian 16-bit fields (year, month, day of week, day, hour, minute, second,
// milliseconds).
std::array<uint8_t, kUpdateRecordSize> EncodeUpdateRecord(const velta::ui::SystemTime& time);
velta::ui::SystemTime DecodeUpdateRecord(const uint8_t* bytes);
// A year from 1900, a month 1 to 12 and a day 1 to 31.
bool IsValidUpdateRecord(const velta::ui::SystemTime& time);

// Whole days between the two dates (each at local midnight, a daylight-saving change not counting) in seconds, plus
// the difference of the times of day;
// milliseconds and the day of the week do not count. INT64_MAX when either is not a valid time, so an unreadable
// record always makes the check due.
int64_t SecondsBetween(const velta::ui::SystemTime& now, const velta::ui::SystemTime& last);

// The address of the product information file: "update/version.ini" under the product's web page.
std::string UpdateInfoAddress();

// Skips while the stored check is less than seven days old (or in the future); otherwise records now, downloads,
// and shows the dialog only when a newer version is offered. A call while a check runs is ignored.
void CheckNewVersionAuto();
// Records now, shows the waiting dialog during the download, then the result: failure, latest, or the upgrade
// question.
void CheckNewVersionManual();
// While the program's files are held, the time of a check is kept in memory; once they have a place it is written
// there. Nothing happens without a held time or a place.
void WriteHeldUpdateRecord();
