// Carving hits: one record per file found by signature, and the list that collects the hits of one scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class CRAWFileProperties;
class IRawFileAnalyser;

inline constexpr uint16_t kNoAnalyserCode = 0xFFFF;

struct CRawFileInfo {
    uint64_t startSector = 0;
    uint64_t size = 0;  // bytes; 0 while not known
    uint32_t typeCode = 0;
    uint16_t analyserCode = kNoAnalyserCode;
    IRawFileAnalyser* analyser = nullptr;  // not owned; null in a hit read back from a scan state

    // Gives properties the size and one run {startSector, whole sectors of size}; false when the run list
    // cannot be made.
    static bool FillFileProperties(const CRawFileInfo& file, CRAWFileProperties* properties);
};

class IIterator {
public:
    virtual ~IIterator() = default;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool IsDone() const = 0;
    // Null when done.
    virtual CRawFileInfo* CurrentItem() const = 0;
};

class ListIterator : public IIterator {
public:
    explicit ListIterator(const std::vector<CRawFileInfo*>* list) : m_list(list) {}
    void First() override { m_position = 0; }
    void Next() override {
        if (!IsDone()) ++m_position;
    }
    bool IsDone() const override { return m_position >= m_list->size(); }
    CRawFileInfo* CurrentItem() const override { return IsDone() ? nullptr : (*m_list)[m_position]; }

private:
    const std::vector<CRawFileInfo*>* m_list;
    size_t m_position = SIZE_MAX;  // unpositioned until First
};

class CRawFileInfoList {
public:
    CRawFileInfoList() : iterator(&hits) {}
    ~CRawFileInfoList();
    CRawFileInfoList(const CRawFileInfoList&) = delete;
    CRawFileInfoList& operator=(const CRawFileInfoList&) = delete;

    // Takes ownership; only the first hit of a start sector enters the index.
    void Add(CRawFileInfo* hit);
    CRawFileInfo* FindAtSector(uint64_t sector) const;
    // The analyser objects go away when the registry is rebuilt, so the hits forget them.
    void ForgetAnalysers();

    std::vector<CRawFileInfo*> hits;
    std::map<uint64_t, CRawFileInfo*> byStart;
    ListIterator iterator;
};

void DeleteRawFileInfoList(CRawFileInfoList* list);
