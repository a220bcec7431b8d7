// The numbers behind the single-file boxes (recover one file, load a preview): bytes done of a total, the
// refresh throttle, the cancel flag and the texts they give. Safe from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class SingleFileProgress {
public:
    // Starts the clocks; the total is the file's size.
    void Begin(uint64_t total);
    void AddDone(uint64_t n) { m_done.fetch_add(n); }
    // Takes bytes back, never below zero.
    void TakeBack(uint32_t n);
    // The writer reported the file finished: 100% whatever the counts say.
    void MarkAllDone() { m_allDone.store(true); }
    // True once more than intervalMs passed since the last refresh; the caller that gets true refreshes.
    bool RefreshDue(uint32_t intervalMs);

    void Cancel() { m_cancelled.store(true); }
    bool Cancelled() const { return m_cancelled.load(); }
    // -1 once cancelled, else 0.
    int Answer() const;

    // 0..100, 100 for an empty file or once all done.
    int Percent() const;
    std::string PercentText() const;
    // From the time of the last refresh: "Calculating..." below 500 ms, then the estimate.
    std::string RemainingText() const;

private:
    std::atomic<uint64_t> m_total{0};
    std::atomic<uint64_t> m_done{0};
    std::atomic<uint32_t> m_start{0};
    std::atomic<uint32_t> m_lastRefresh{0};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_allDone{false};
};
