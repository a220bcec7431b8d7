// How long engine jobs report progress and learn of a cancel; implemented by the progress dialogs.
#pragma once

#include <cstdint>

struct SearchStats;
struct FoundPartition;

// Answers of the int-returning operations.
inline constexpr int kCallbackContinue = 0;
inline constexpr int kCallbackCancelled = -1;

// Tree builders and the scan-state file tree.
class IDIRBuildCallback {
public:
    virtual ~IDIRBuildCallback() = default;
    virtual int BeginStep(const char* text, int total) = 0;
    virtual int Advance(int n) = 0;
    virtual int SetPos(int position) = 0;
    virtual int EndStep() = 0;
    virtual int IsCancelled() = 0;
};

// The recovered-file writer. Not deleted through this interface.
class IFileRecoverCallback {
public:
    virtual int Begin(int fileCount, uint64_t totalBytes) = 0;
    virtual int FilesDone(int n) = 0;
    virtual int BytesDone(uint64_t n) = 0;
    virtual int BytesUndone(uint32_t n) = 0;  // the answer is ignored
    virtual int SetCurrentFile(const char* name) = 0;
    virtual int IsCancelled() = 0;

protected:
    ~IFileRecoverCallback() = default;
};

// The intelligent search; IsCancelled answers non-zero once the user has cancelled. On threads the first searcher's
// thread asks IsCancelled too, so it must be safe to call from any thread; the other calls come from one thread.
class IIntelligentSearchCallback {
public:
    virtual ~IIntelligentSearchCallback() = default;
    virtual void SetProgress(uint64_t step) = 0;
    virtual void SetRange(uint64_t first, uint64_t last) = 0;
    virtual bool IsCancelled() = 0;
    virtual void PumpMessages() = 0;
    virtual void GetStats(SearchStats* out) = 0;
    virtual void SetStats(const SearchStats* in) = 0;
};

// The lost-partition search; AddFoundPartition keeps its own copy of the record.
class IPartitionSearchCallback {
public:
    virtual ~IPartitionSearchCallback() = default;
    virtual void PumpMessages() = 0;
    virtual void StepIt() = 0;
    virtual bool IsCancelled() = 0;
    virtual void SetStep(uint64_t step) = 0;
    virtual void DeltaPos(uint64_t n) = 0;
    virtual void SetRange(uint64_t first, uint64_t last) = 0;
    virtual void SetPos(uint64_t position) = 0;
    virtual void Reserved(uint32_t) = 0;
    virtual void AddFoundPartition(const FoundPartition* found) = 0;
};

// A null callback reports nothing and never cancels; only exactly -1 cancels.
inline bool CancelRequested(int answer) { return answer == kCallbackCancelled; }
inline bool IsCancelledBy(IDIRBuildCallback* callback) { return callback != nullptr && CancelRequested(callback->IsCancelled()); }
inline bool IsCancelledBy(IFileRecoverCallback* callback) { return callback != nullptr && CancelRequested(callback->IsCancelled()); }
inline bool IsCancelledBy(IIntelligentSearchCallback* callback) { return callback != nullptr && callback->IsCancelled(); }
inline bool IsCancelledBy(IPartitionSearchCallback* callback) { return callback != nullptr && callback->IsCancelled(); }
