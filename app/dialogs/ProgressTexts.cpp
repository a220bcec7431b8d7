// Time, size and percentage texts of the progress dialogs.
#include "ProgressTexts.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "storage/device/DeviceGone.h"

namespace {

// Turns raw byte counts, ticks and failure lists into what the progress dialogs display. The
// remaining-time texts share RemainingSeconds, which extends the average speed so far, and differ
// in when they start to trust it. The bar helpers choose a unit from the total alone, so range and
// position agree. SaveResultFor builds the closing summary, and BarState holds a bar's range and
// position, keeping the position within the range. Products of large values are formed in 128
// bits.
constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = kKiB * 1024;
constexpr uint64_t kGiB = kMiB * 1024;
constexpr size_t kPathChars = 40;

std::string Hms(uint64_t hours, unsigned minutes, unsigned seconds) {
    char text[48];
    std::snprintf(text, sizeof text, "%02" PRIu64 ":%02u:%02u", hours, minutes, seconds);
    return text;
}

int ClampToInt(uint64_t v) { return v > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(v); }

}  // namespace

// 3725000 ms is 1 hour and 125 seconds, shown as 01:02:05. Hours are not wrapped at 24.
std::string ElapsedText(uint64_t ms) {
    const uint64_t secondsOfHour = (ms / 1000) % 3600;
    return Hms(ms / 3600000, static_cast<unsigned>(secondsOfHour / 60), static_cast<unsigned>(secondsOfHour % 60));
}

std::string HmsText(uint64_t seconds) {
    return Hms(seconds / 3600, static_cast<unsigned>(seconds % 3600 / 60), static_cast<unsigned>(seconds % 60));
}

// Remaining bytes times elapsed time over bytes done: with 250 of 1000 bytes after 5000 ms, 750 *
// 5000 / 250 / 1000 gives 15 seconds. Nothing done, or everything done, gives 0, which also avoids
// dividing by zero.
uint64_t RemainingSeconds(uint64_t total, uint64_t done, uint64_t elapsedMs) {
    if (done == 0 || done >= total) return 0;
    const unsigned __int128 r = static_cast<unsigned __int128>(total - done) * elapsedMs / done / 1000;
    // Capped at half the range, so the one second that callers add cannot wrap.
    return r > UINT64_MAX / 2 ? UINT64_MAX / 2 : static_cast<uint64_t>(r);
}

// Rounds down, so 999 of 1000 is 99 and 100 means finished. An empty total counts as finished.
int PercentDone(uint64_t done, uint64_t total) {
    if (total == 0 || done >= total) return 100;
    return static_cast<int>(static_cast<unsigned __int128>(done) * 100 / total);
}

std::string RecoverySizeText(uint64_t bytes) {
    char text[64];
    const double v = static_cast<double>(bytes);
    if (bytes >= kGiB) std::snprintf(text, sizeof text, "%.2f GB", v / static_cast<double>(kGiB));
    else if (bytes >= kMiB) std::snprintf(text, sizeof text, "%.2f MB", v / static_cast<double>(kMiB));
    else if (bytes >= kKiB) std::snprintf(text, sizeof text, "%.2f KB", v / static_cast<double>(kKiB));
    else std::snprintf(text, sizeof text, "%" PRIu64 " Byte", bytes);
    return text;
}

// From 1 GiB up the bar counts MiB, because byte counts would soon pass an int: 3 GiB gives 3072.
// An empty total gives 1, and RecoveryBarPos answers 1 too, so the bar is full.
int RecoveryBarUpper(uint64_t totalBytes) {
    if (totalBytes == 0) return 1;
    return ClampToInt(totalBytes >= kGiB ? totalBytes >> 20 : totalBytes);
}

int RecoveryBarPos(uint64_t doneBytes, uint64_t totalBytes) {
    if (totalBytes == 0) return 1;
    const uint64_t done = std::min(doneBytes, totalBytes);
    return ClampToInt(totalBytes >= kGiB ? done >> 20 : done);
}

std::string RecoveryRemainingText(uint64_t total, uint64_t done, uint64_t elapsedMs) {
    if (elapsedMs <= 4999 || done == 0) return velta::ui::LoadStr(kStrCalculating);
    // The added second makes up for the rounding down, so an unfinished copy does not show
    // 00:00:00: an estimate of 15 reads 00:00:16.
    return HmsText(RemainingSeconds(total, done, elapsedMs) + 1);
}

std::string LostSearchRemainingText(uint64_t rangeEnd, uint64_t done, uint64_t elapsedMs) {
    if (elapsedMs < 5000 || done == 0) return velta::ui::LoadStr(kStrCalculating);
    return HmsText(RemainingSeconds(rangeEnd, done, elapsedMs) + 1);
}

std::string SingleFileRemainingText(uint64_t total, uint64_t done, uint64_t elapsedMs) {
    if (elapsedMs < 500) return velta::ui::LoadStr(kStrCalculating);
    // Unlike the two texts above, no progress after half a second shows 00:00:00, not the
    // calculating text.
    if (done == 0) return HmsText(0);
    return HmsText(RemainingSeconds(total, done, elapsedMs) + 1);
}

// Finds the power of ten that brings the span to at most 1000 steps: 25000 / 10 is still 2500, so
// the scale becomes 100 and leaves 250. Spans up to 1000, negative ones included, stay unscaled.
uint64_t CalcProgressScale(int64_t span) {
    if (span <= 1000) return 1;
    uint64_t scale = 10;
    while (static_cast<uint64_t>(span) / scale > 1000) scale *= 10;
    return scale;
}

// Minus one means no estimate yet, 0 means the end is reached. Time is counted in tenths of a
// second: 25 of 100 after 10000 ms gives 75 * 100 / 25 * 100 = 30000 ms.
int64_t EstimateRemainingMs(int64_t maximum, int64_t position, uint64_t elapsedMs) {
    if (position < 1 || position >= maximum) return position < 1 ? -1 : 0;
    const __int128 r = static_cast<__int128>(maximum - position) * static_cast<__int128>(elapsedMs / 100) / position * 100;
    return r > INT64_MAX ? INT64_MAX : static_cast<int64_t>(r);
}

std::string HmsShortText(int hours, int minutes, int seconds) {
    char text[48];
    std::snprintf(text, sizeof text, "%d:%d:%d", hours, minutes, seconds);
    return text;
}

std::string DisplayPath(const std::string& folder) {
    if (velta::ui::CharCount(folder) <= kPathChars) return folder;
    return velta::ui::LeftChars(folder, kPathChars) + velta::ui::LoadStr(kStrPathCut);
}

std::string DeviceGoneText(uint64_t goneAtSector) {
    char text[160];
    // The cast fixes the argument type, so the loaded format must hold one matching conversion for
    // an unsigned long long.
    std::snprintf(text, sizeof text, velta::ui::LoadStr(kStrDeviceGone).c_str(),
                  static_cast<unsigned long long>(MegabytesBeforeSector(goneAtSector)));
    return text;
}

namespace {

constexpr size_t kNamesShown = 3;

std::string Formatted(int id, const std::string& value) {
    const std::string format = velta::ui::LoadStr(id);
    // Sized for the format, the value and the terminator; the format must take exactly one string.
    std::vector<char> text(format.size() + value.size() + 32);
    std::snprintf(text.data(), text.size(), format.c_str(), value.c_str());
    return text.data();
}

// The first few items, ", " between them, ". . ." for the rest.
std::string ShortList(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size() && i < kNamesShown; ++i) out += (i == 0 ? "" : ", ") + items[i];
    if (items.size() > kNamesShown) out += ", " + velta::ui::LoadStr(kStrPathCut);
    return out;
}

// "Files that failed: 2 (No space left on device)." and on the next lines where the cut ones went.
std::string FailureText(const std::vector<RecoveryFailure>& failures) {
    std::vector<std::string> reasons, kept, removed;
    for (const RecoveryFailure& f : failures) {
        const std::string reason =
            f.systemError != 0 ? std::strerror(f.systemError) : velta::ui::LoadStr(kStrSourceUnreadable);
        // Each reason is listed once, in order of first appearance, although the count includes
        // all failures.
        if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) reasons.push_back(reason);
        // A cut file with a kept path is listed by that path, one without it by name as removed.
        // Failures that were not cut appear only in the count.
        if (f.cut) (f.keptAs.empty() ? removed : kept).push_back(f.keptAs.empty() ? f.name : f.keptAs);
    }
    std::string joined;
    for (const std::string& r : reasons) joined += (joined.empty() ? "" : ", ") + r;
    const std::string count = velta::ui::LoadStr(kStrFilesFailed);
    std::vector<char> text(count.size() + joined.size() + 32);
    std::snprintf(text.data(), text.size(), count.c_str(), static_cast<int>(failures.size()), joined.c_str());
    std::string out = text.data();
    if (!kept.empty()) out += "\n" + Formatted(kStrKeptInPart, ShortList(kept));
    if (!removed.empty()) out += "\n" + Formatted(kStrRemovedCut, ShortList(removed));
    return out;
}

}  // namespace

SaveResultLook SaveResultFor(int recovered, int toRecover, const std::vector<RecoveryFailure>& failures) {
    SaveResultLook look;
    // The sentence compares the two counts, while the picture looks at the failure list. With
    // nothing recovered it is the failure look, even if nothing was to be recovered.
    if (recovered > 0) {
        look.sentenceId = recovered == toRecover ? kStrAllRecovered : kStrSomeRecovered;
        look.bitmapId = failures.empty() ? kSaveResultSuccessBitmap : kSaveResultWarningBitmap;
    } else {
        look.sentenceId = kStrAllFailed;
        look.bitmapId = kSaveResultFailureBitmap;
    }
    look.countText = velta::ui::LoadStr(kStrTotalRecovered) + std::to_string(recovered);
    if (!failures.empty()) look.failureText = FailureText(failures);
    return look;
}

void BarState::SetRange32(int low, int high) {
    // Ends given in reverse are swapped, which keeps lower <= upper, as std::clamp requires.
    lower = std::min(low, high);
    upper = std::max(low, high);
    pos = std::clamp(pos, lower, upper);
}

void BarState::SetPos(int position) { pos = std::clamp(position, lower, upper); }

void BarState::StepIt() {
    // As the control steps: past either end it wraps around the range.
    const long long span = static_cast<long long>(upper) - lower;
    // An empty range has nowhere to step, and the remainder below would divide by zero.
    if (span == 0) return;
    long long next = static_cast<long long>(pos) + step;
    // In a range of 0 to 100, 95 plus 10 becomes 5, and 3 minus 10 becomes 93. The sum is 64-bit,
    // so it cannot overflow near the int limits.
    if (next > upper) next = lower + (next - lower) % span;
    else if (next < lower) next = upper - (lower - next) % span;
    pos = static_cast<int>(next);
}

void BarState::OffsetPos(int delta) { SetPos(static_cast<int>(std::clamp<long long>(static_cast<long long>(pos) + delta, INT_MIN, INT_MAX))); }
