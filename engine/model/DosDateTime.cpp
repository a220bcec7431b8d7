// Turns FAT directory-entry dates and times into FILETIME values, with the same validity rules as Windows.
#include "FileTime.h"

namespace {

// Unpacks the bit fields of a date and a time, rejects impossible values, then counts days and
// seconds from 1 January 1601, where FILETIME starts, in ticks of 100 ns. No time zone shift is
// applied.
constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kSecondsPerDay = 86400;
constexpr int kDosEpochYear = 1980;

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

bool DosDateTimeToFileTime(uint16_t dosDate, uint16_t dosTime, FILETIME* out) {
    if (out == nullptr) return false;
    const int day = dosDate & 0x1F;
    const int month = (dosDate >> 5) & 0x0F;
    const int year = kDosEpochYear + (dosDate >> 9);
    // Stored in steps of two seconds, so field values 30 and 31 give 60 and 62 and are rejected
    // below.
    const int seconds = (dosTime & 0x1F) * 2;
    const int minute = (dosTime >> 5) & 0x3F;
    const int hour = dosTime >> 11;
    // The month is tested first because DaysInMonth indexes its table with it; a zero date fails
    // here.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
    if (hour > 23 || minute > 59 || seconds > 59) return false;
    uint64_t days = 0;
    for (int y = 1601; y < year; ++y) days += IsLeap(y) ? 366 : 365;
    for (int m = 1; m < month; ++m) days += static_cast<uint64_t>(DaysInMonth(year, m));
    days += static_cast<uint64_t>(day - 1);
    const uint64_t total = days * kSecondsPerDay + static_cast<uint64_t>(hour * 3600 + minute * 60 + seconds);
    *out = total * kTicksPerSecond;
    return true;
}
