// FILETIME (100 ns since 1601-01-01) to and from Qt's date and time, both read as UTC.
#include "views/platform/FileTimes.h"

#include <QTimeZone>

namespace velta::views {
namespace {

constexpr qint64 kTicksPerMs = 10000;
// Milliseconds from 1601-01-01 to 1970-01-01.
constexpr qint64 kEpochDeltaMs = 11644473600000LL;
constexpr FILETIME kLargestTime = 1ULL << 63;

}  // namespace

QDateTime FileTimeToDateTime(FILETIME time) {
    if (time >= kLargestTime) return {};
    const qint64 ms = static_cast<qint64>(time / kTicksPerMs) - kEpochDeltaMs;
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

FILETIME DateTimeToFileTime(const QDateTime& time) {
    if (!time.isValid()) return 0;
    const QDateTime utc(time.date(), time.time(), QTimeZone::utc());
    const qint64 ms = utc.toMSecsSinceEpoch() + kEpochDeltaMs;
    if (ms < 0) return 0;
    return static_cast<FILETIME>(ms) * kTicksPerMs;
}

}  // namespace velta::views
