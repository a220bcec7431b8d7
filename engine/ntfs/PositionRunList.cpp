// Sectors where a metadata file's content was seen, kept as runs of consecutive sectors.
#include "PositionRunList.h"

#include <algorithm>

#include "platform/Log.h"

namespace {

bool FirstBelow(const PositionRunList::Run& run, int64_t s) { return run.first < s; }

}  // namespace

void PositionRunList::AddPosition(int64_t s) {
    // Positions come in scan order, so the last run is nearly always the one to extend.
    auto at = m_runs.end();
    if (m_runs.empty() || m_runs.back().first >= s) at = std::lower_bound(m_runs.begin(), m_runs.end(), s, FirstBelow);
    if (at != m_runs.begin()) {
        Run& before = *(at - 1);
        if (before.first + before.count == s) {
            ++before.count;
            m_longest = std::max(m_longest, before.count);
            return;
        }
    }
    if (m_runs.size() >= kMaxRuns) {
        if (!m_boundLogged) LogInfo("NTFS search: %zu runs of %s kept, later ones dropped\n", kMaxRuns, m_what);
        m_boundLogged = true;
        return;
    }
    m_runs.insert(at, Run{s, 1});
    m_longest = std::max<int64_t>(m_longest, 1);
}

int64_t PositionRunList::CountPositions(int64_t a, int64_t b) const {
    if (b < a) return 0;
    // Only runs that start within the longest run's length before a can reach into [a, b].
    const int64_t from = a > INT64_MIN + m_longest ? a - m_longest : INT64_MIN;
    auto it = std::lower_bound(m_runs.begin(), m_runs.end(), from, FirstBelow);
    int64_t total = 0;
    for (; it != m_runs.end() && it->first <= b; ++it) {
        const int64_t lo = std::max(a, it->first);
        const int64_t hi = std::min(b, it->first + it->count - 1);
        if (hi >= lo) total += hi - lo + 1;
    }
    return total;
}
