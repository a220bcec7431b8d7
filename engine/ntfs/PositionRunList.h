// Sectors where a metadata file's content was seen, kept as runs of consecutive sectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PositionRunList {
public:
    static constexpr size_t kMaxRuns = 500000;

    struct Run {
        int64_t first;
        int64_t count;
    };

    explicit PositionRunList(const char* what = "positions") : m_what(what) {}
    // Extends the run that ends just before s, else starts {s, 1}; past kMaxRuns runs a new run is not kept.
    void AddPosition(int64_t s);
    // How many listed sectors lie in [a, b], b included.
    int64_t CountPositions(int64_t a, int64_t b) const;
    size_t RunCount() const { return m_runs.size(); }
    const std::vector<Run>& Runs() const { return m_runs; }

private:
    // Sorted by first sector; runs may overlap only when a sector is added twice.
    std::vector<Run> m_runs;
    int64_t m_longest = 0;
    const char* m_what;
    bool m_boundLogged = false;
};
