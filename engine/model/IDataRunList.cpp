// Run-list cursors, merge rules and the lists' own stored form.
#include "IDataRunList.h"

#include "engine/scanstate/IRSData.h"

namespace {

// Keeps a file's runs in order and walks them with one cursor held in the list itself, so two
// walks over the same list disturb each other. A walk starts with GetFirstRun and goes on with
// GetNextRun until null. The AddRun methods join a run to the last one where it continues it,
// while PushRun stores it unchanged, so Load rebuilds the runs just as Save wrote them.
constexpr uint64_t kStoredRunBytes = 16;

// Sums in unsigned arithmetic: run values from a damaged disk may be anything.
int64_t WrapAdd(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }

}  // namespace

DataRun* IDataRunList::GetFirstRun() {
    if (m_runs.empty()) return nullptr;
    m_cursor = 0;
    return &m_runs[0];
}

DataRun* IDataRunList::GetNextRun() {
    // Without this test the increment would wrap the end marker to 0 and start the walk over.
    if (m_cursor == kAtEnd) return nullptr;
    if (++m_cursor >= m_runs.size()) {
        m_cursor = kAtEnd;
        return nullptr;
    }
    return &m_runs[m_cursor];
}

void IDataRunList::DeleteAllRuns() {
    m_runs.clear();
    m_cursor = kAtEnd;
}

bool IDataRunList::PushRun(const DataRun& run) {
    m_runs.push_back(run);
    return true;
}

bool IDataRunList::Save(IRSData* stream) {
    rdf::PutU32(stream, static_cast<uint32_t>(m_runs.size()));
    for (const DataRun& r : m_runs) {
        rdf::PutI64(stream, r.start);
        rdf::PutI64(stream, r.count);
    }
    return true;
}

bool IDataRunList::Load(IRSData* stream) {
    const uint64_t n = rdf::GetU32(stream);
    // Refuses a count the stream cannot hold before any run is added: a bound of 40 bytes allows 2
    // runs, and 3 throw.
    if (n > stream->GetReadableBound() / kStoredRunBytes) throw CRSException(kRdfErrorShortData);
    for (uint64_t i = 0; i < n; ++i) {
        DataRun r;
        r.start = rdf::GetI64(stream);
        r.count = rdf::GetI64(stream);
        PushRun(r);
    }
    return true;
}

bool CFATDataRunList::AddRun(const DataRun& run) {
    DataRun* last = LastRun();
    // The sparse test is needed because {-1, 1} ends at 0 by arithmetic and would swallow a real
    // run starting at 0.
    if (last != nullptr && last->start != kSparseRunStart && WrapAdd(last->start, last->count) == run.start) {
        last->count = WrapAdd(last->count, run.count);
        return true;
    }
    return PushRun(run);
}

bool CResidentNTFSDataRunList::SetResidentRun(int64_t recordSector, uint32_t residentOffset) {
    // Clearing first keeps the list at exactly one run, however often this is called.
    DeleteAllRuns();
    m_residentOffset = residentOffset;
    return PushRun({recordSector, 1});
}

bool CResidentNTFSDataRunList::Save(IRSData* stream) {
    IDataRunList::Save(stream);
    rdf::PutU32(stream, m_residentOffset);
    return true;
}

bool CResidentNTFSDataRunList::Load(IRSData* stream) {
    IDataRunList::Load(stream);
    m_residentOffset = rdf::GetU32(stream);
    return true;
}

bool CExt2DataRunList::AddRun(const DataRun& run) {
    DataRun* last = LastRun();
    if (last != nullptr) {
        const bool bothHoles = last->start == 0 && run.start == 0;
        // {100, 4} followed by {104, 2} becomes {100, 6}. The test for 0 keeps a hole {0, 8} from
        // absorbing real blocks that start at 8.
        const bool continues = last->start != 0 && WrapAdd(last->start, last->count) == run.start;
        if (bothHoles || continues) {
            last->count = WrapAdd(last->count, run.count);
            return true;
        }
    }
    return PushRun(run);
}
