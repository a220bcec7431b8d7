// What the progress dialogs and the save result show, computed without a window: times, sizes, percentages,
// bar scales, the result look and the cut of a path. Nothing here overflows or runs past 100%.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// String ids the progress dialogs share.
inline constexpr int kStrCalculating = 132;
inline constexpr int kStrRecover = 189;
inline constexpr int kStrTimerFailed = 168;
inline constexpr int kStrSavingCompleted = 210;
inline constexpr int kStrAbortBuilding = 216;
inline constexpr int kStrAllFailed = 220;
inline constexpr int kStrSomeRecovered = 221;
inline constexpr int kStrStopSearching = 239;
inline constexpr int kStrSearchingTitle = 240;
inline constexpr int kStrSureToStopSearching = 241;
inline constexpr int kStrFailedToPreview = 243;
inline constexpr int kStrLoadingFile = 244;
inline constexpr int kStrFailedToRecoverFile = 245;
inline constexpr int kStrQuitRecovering = 246;
inline constexpr int kStrAllRecovered = 285;
inline constexpr int kStrDeviceGone = 61220;
inline constexpr int kStrCancelling = 61300;
inline constexpr int kStrRecoveringTitle = 61301;
inline constexpr int kStrLoadingTitle = 61302;
inline constexpr int kStrPathCut = 61303;
inline constexpr int kStrTotalRecovered = 61304;
inline constexpr int kStrFilesFailed = 61325;
inline constexpr int kStrKeptInPart = 61326;
inline constexpr int kStrRemovedCut = 61327;
inline constexpr int kStrSourceUnreadable = 61328;
inline constexpr int kSaveResultSuccessBitmap = 538;
inline constexpr int kSaveResultFailureBitmap = 539;
inline constexpr int kSaveResultWarningBitmap = 540;

// The progress bar's colours and the skin bitmaps of the Cancel button (normal, hover, pressed, disabled).
inline constexpr uint32_t kProgressBarColor = 0x00E4B961;  // RGB(97, 185, 228)
inline constexpr uint32_t kProgressBkColor = 0x00FAF7F2;   // RGB(242, 247, 250)
inline constexpr int kCancelBitmaps[4] = {338, 339, 337, 340};
inline constexpr int kExpandBitmap = 417;
inline constexpr int kCollapseBitmap = 416;
inline constexpr int kCollapsedHeight = 150;

// "%02d:%02d:%02d" of a millisecond count: hours = ms / 3,600,000 (three digits and more when they come), minutes
// and seconds from (ms / 1000) modulo 3600.
std::string ElapsedText(uint64_t ms);
// "%02d:%02d:%02d" of a second count (hours unbounded).
std::string HmsText(uint64_t seconds);

// (total - done) x elapsed / done / 1000 in seconds, 0 when done reaches total; computed in 128 bits, so a
// multi-terabyte copy after hours neither overflows nor, with done past total, wraps to a huge time.
uint64_t RemainingSeconds(uint64_t total, uint64_t done, uint64_t elapsedMs);

// done x 100 / total clamped to 0..100; 100 for a total of 0.
int PercentDone(uint64_t done, uint64_t total);

// The recovery's size texts: "%.2f GB" from 2^30 bytes, "%.2f MB" from 2^20, "%.2f KB" from 1024, else "N Byte".
std::string RecoverySizeText(uint64_t bytes);

// The recovery bar: 0..1 for nothing to copy, MiB steps from 1 GiB, bytes below; the position follows suit and
// never passes the end.
int RecoveryBarUpper(uint64_t totalBytes);
int RecoveryBarPos(uint64_t doneBytes, uint64_t totalBytes);

// The recovery's remaining-time text: "Calculating..." until more than 4999 ms have passed with bytes done, then
// the remaining seconds plus one.
std::string RecoveryRemainingText(uint64_t total, uint64_t done, uint64_t elapsedMs);
// The lost-partition search's remaining-time text: "Calculating..." for the first 5000 ms and while no cylinder is
// done, then the remaining seconds plus one.
std::string LostSearchRemainingText(uint64_t rangeEnd, uint64_t done, uint64_t elapsedMs);
// The single-file boxes: "Calculating..." below 500 ms; "00:00:00" while nothing is done; else seconds plus one.
std::string SingleFileRemainingText(uint64_t total, uint64_t done, uint64_t elapsedMs);

// The deep search's divisor: 1 for a span below 0 or up to 1000, else the smallest power of ten from 10 for which
// span / scale is at most 1000, so the bar never has more than 1000 steps.
uint64_t CalcProgressScale(int64_t span);
// ((maximum - position) x (elapsed / 100) / position) x 100 ms; -1 when the position is below 1 (no estimate).
// Never negative otherwise.
int64_t EstimateRemainingMs(int64_t maximum, int64_t position, uint64_t elapsedMs);
// "%d:%d:%d" without leading zeros.
std::string HmsShortText(int hours, int minutes, int seconds);

// What a job tells when its device stopped answering at goneAtSector: how far it was read, in whole megabytes.
std::string DeviceGoneText(uint64_t goneAtSector);

// The link text of a destination folder: the path, or its first 40 characters (never half a UTF-8 sequence)
// followed by ". . .".
std::string DisplayPath(const std::string& folder);

// A file of a recovery that failed, as the save result tells it.
struct RecoveryFailure {
    std::string name;     // the name it was to have
    int systemError = 0;  // errno of the target's failure (a full disk); 0 when the source could not give the data
    bool cut = false;     // it could not be written whole and left its name
    std::string keptAs;   // then the name its written part is kept under; empty when it was removed
};

// What the save-result dialog shows for a run.
struct SaveResultLook {
    int sentenceId;  // 285 all, 221 some, 220 none
    int bitmapId;    // 538 success, 540 warning (some failed), 539 failure (none recovered)
    std::string countText;
    // With failures: how many and why in words, then the names cut files went to (or that were removed).
    std::string failureText;
};
SaveResultLook SaveResultFor(int recovered, int toRecover, const std::vector<RecoveryFailure>& failures = {});

// A progress bar's state kept off the user-interface thread, with the control's arithmetic (range, clamped
// position, step, wrap past the end).
struct BarState {
    int lower = 0;
    int upper = 100;
    int pos = 0;
    int step = 10;
    void SetRange32(int low, int high);
    void SetPos(int position);
    void StepIt();
    void OffsetPos(int delta);
};
