// File times of the found-file model as the date and time a person reads, with no time-zone conversion.
#pragma once

#include <QDateTime>

#include "engine/model/FileTime.h"

namespace velta::views {

// The FILETIME's calendar date and time taken as is (UTC, no zone applied); invalid at or above 2^63.
QDateTime FileTimeToDateTime(FILETIME time);
// The calendar date and time as a FILETIME; 0 for an invalid date or one before 1601.
FILETIME DateTimeToFileTime(const QDateTime& time);

}  // namespace velta::views
