// Data runs of a found file and the five run-list kinds the tree builders fill, with one cursor each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

class IRSData;

// start and count in the units of the file system: NTFS clusters (-1 sparse), FAT clusters - 2, RAW sectors,
// Ext2 blocks (0 a hole).
struct DataRun {
    int64_t start;
    int64_t count;
    bool operator==(const DataRun&) const = default;
};
static_assert(sizeof(DataRun) == 16);

inline constexpr int64_t kSparseRunStart = -1;

enum DataRunListKind : uint32_t {
    kRunListFAT = 0,
    kRunListResidentNTFS = 1,
    kRunListNonResidentNTFS = 2,
    kRunListRAW = 3,
    kRunListExt2 = 4,
};

class IDataRunList {
public:
    virtual ~IDataRunList() = default;
    virtual bool IsResident() const { return false; }
    virtual uint32_t GetResidentOffset() const { return 0; }
    // The list's own stored form: u32 count, then {i64 start, i64 count} per run.
    virtual bool Save(IRSData* stream);
    virtual bool Load(IRSData* stream);
    virtual uint32_t GetListKind() const = 0;

    DataRun* GetFirstRun();
    DataRun* GetNextRun();
    bool IsEnd() const { return m_cursor == kAtEnd; }
    void DeleteAllRuns();

    size_t GetRunCount() const { return m_runs.size(); }
    const std::deque<DataRun>& Runs() const { return m_runs; }
    // Appends a copy without merging (decoders and Load use it).
    bool PushRun(const DataRun& run);

protected:
    DataRun* LastRun() { return m_runs.empty() ? nullptr : &m_runs.back(); }

private:
    static constexpr size_t kAtEnd = SIZE_MAX;
    std::deque<DataRun> m_runs;
    size_t m_cursor = kAtEnd;
};

class CFATDataRunList : public IDataRunList {
public:
    uint32_t GetListKind() const override { return kRunListFAT; }
    // Merges a run that continues the last one.
    bool AddRun(const DataRun& run);
};

class CResidentNTFSDataRunList : public IDataRunList {
public:
    bool IsResident() const override { return true; }
    uint32_t GetResidentOffset() const override { return m_residentOffset; }
    bool Save(IRSData* stream) override;
    bool Load(IRSData* stream) override;
    uint32_t GetListKind() const override { return kRunListResidentNTFS; }
    // The one run {recordSector, 1} and the value's byte offset inside that record.
    bool SetResidentRun(int64_t recordSector, uint32_t residentOffset);

private:
    uint32_t m_residentOffset = 0;
};

class CNoneResidentNTFSDataRunList : public IDataRunList {
public:
    uint32_t GetListKind() const override { return kRunListNonResidentNTFS; }
    bool AppendRun(const DataRun& run) { return PushRun(run); }
};

class CRAWDataRunList : public IDataRunList {
public:
    uint32_t GetListKind() const override { return kRunListRAW; }
    bool AppendRun(int64_t startSector, int64_t sectorCount) { return PushRun({startSector, sectorCount}); }
};

class CExt2DataRunList : public IDataRunList {
public:
    uint32_t GetListKind() const override { return kRunListExt2; }
    // Merges hole after hole and a run that continues the last one.
    bool AddRun(const DataRun& run);
    bool AppendRun(const DataRun& run) { return PushRun(run); }
};
