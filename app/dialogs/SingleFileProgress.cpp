// Counts of the single-file boxes, kept in atomics so the writer's worker and the window thread share them.
#include "SingleFileProgress.h"

#include "app/dialogs/ProgressTexts.h"
#include "engine/model/EngineCallbacks.h"
#include "platform/ui/UiClock.h"

// Keeps the copy's byte counts, tick times and two one-way flags in separate atomics and turns
// them into a percentage and a remaining time. Begin must run before RefreshDue and RemainingText,
// which measure from its ticks. It resets neither the done count nor the flags, so one object
// serves one copy.
void SingleFileProgress::Begin(uint64_t total) {
    m_total = total;
    const uint32_t now = velta::ui::GetTickCount();
    m_start = now;
    m_lastRefresh = now;
}

void SingleFileProgress::TakeBack(uint32_t n) {
    uint64_t done = m_done.load();
    // A lost race reloads done and clamps again: 100 done less 300 gives 0, not a wrapped count.
    while (!m_done.compare_exchange_weak(done, done > n ? done - n : 0)) {
    }
}

bool SingleFileProgress::RefreshDue(uint32_t intervalMs) {
    const uint32_t now = velta::ui::GetTickCount();
    uint32_t last = m_lastRefresh.load();
    // Unsigned subtraction survives the tick counter's wrap: 0x00000100 - 0xFFFFFF00 is 512 ms.
    if (now - last <= intervalMs) return false;
    // Of several threads that saw the same last tick, one wins the exchange and refreshes.
    return m_lastRefresh.compare_exchange_strong(last, now);
}

int SingleFileProgress::Answer() const { return m_cancelled.load() ? kCallbackCancelled : kCallbackContinue; }

int SingleFileProgress::Percent() const { return m_allDone.load() ? 100 : PercentDone(m_done.load(), m_total.load()); }

std::string SingleFileProgress::PercentText() const { return std::to_string(Percent()) + "%"; }

std::string SingleFileProgress::RemainingText() const {
    return SingleFileRemainingText(m_total.load(), m_done.load(), m_lastRefresh.load() - m_start.load());
}
