// One deep-scan pass over a device made of the input: the block loop through its cache with the RAW searcher and a
// searcher that turns marked sectors into candidate partitions, then the ranking and selection of the candidates.
// Input: the first unreadable sector and their count (2 bytes each, little-endian), then the device.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/search/CIntelligentSearchController.h"
#include "engine/search/CandidateRanking.h"
#include "platform/ByteReader.h"
#include "raw/CRAWSearchController.h"
#include "tests/support/MemoryDevice.h"

namespace {

constexpr size_t kHeader = 4;
constexpr size_t kMaxDeviceBytes = 3 * kSearchBlockSectors * 512;
constexpr char kMark[8] = {'F', 'U', 'Z', 'Z', 'C', 'A', 'N', 'D'};

// A sector that starts with the mark is a candidate: its type, start, size, files, folders and score follow.
class MarkedSectorSearcher : public IFileSystemSearchController {
public:
    void SetDevice(IStorageDevice* device) override { m_device = device; }
    void SetStepSectors(int) override {}
    bool Prepare() override { return m_device != nullptr; }
    bool AnalyzeSectors(uint64_t firstSector, uint64_t count, SearchStats*) override {
        uint8_t sector[512];
        for (uint64_t s = firstSector; s < firstSector + count; ++s) {
            if (!m_device->ReadSectors(sector, s, 1) || std::memcmp(sector, kMark, sizeof kMark) != 0) continue;
            velta::ByteReader r(sector, sizeof sector);
            auto* c = new CSearchedPartitionInfo;
            c->fileSystemType = r.le32(8);
            c->startSector = static_cast<int64_t>(r.le64(12));
            c->totalSectors = static_cast<int64_t>(r.le64(20));
            c->matchedFiles = static_cast<int64_t>(r.le64(28));
            c->matchedFolders = static_cast<int64_t>(r.le64(36));
            c->searcherScore = static_cast<int64_t>(r.le64(44));
            m_found.push_back(c);
        }
        return true;
    }
    void CollectPartitions(CandidateList& candidates) override {
        candidates.insert(candidates.end(), m_found.begin(), m_found.end());
        m_found.clear();
    }
    void SetRawFileInfoList(CRawFileInfoList*) override {}
    void Save(IRSData*) override {}
    void Load(IRSData*) override {}
    int GetType() override { return kSearcherNTFS; }
    ~MarkedSectorSearcher() override {
        for (CSearchedPartitionInfo* c : m_found) delete c;
    }

private:
    IStorageDevice* m_device = nullptr;
    CandidateList m_found;
};

class QuietProgress : public IIntelligentSearchCallback {
public:
    void SetProgress(uint64_t) override {}
    void SetRange(uint64_t, uint64_t) override {}
    bool IsCancelled() override { return false; }
    void PumpMessages() override {}
    void GetStats(SearchStats*) override {}
    void SetStats(const SearchStats*) override {}
};

std::string Candidate(uint32_t type, uint64_t start, uint64_t sectors, uint64_t files, uint64_t folders) {
    std::string s(512, '\0');
    velta::ByteWriter w(reinterpret_cast<uint8_t*>(s.data()), s.size());
    w.bytes(0, kMark, sizeof kMark);
    w.le32(8, type);
    w.le64(12, start);
    w.le64(20, sectors);
    w.le64(28, files);
    w.le64(36, folders);
    w.le64(44, 1);
    return s;
}

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    std::string device(2400 * 512, '\0');
    device.replace(10 * 512, 512, Candidate(7, 0, 1000, 40, 3));
    device.replace(500 * 512, 512, Candidate(11, 400, 1500, 90, 9));  // overlaps the first
    device.replace(1200 * 512, 512, Candidate(12, 1900, 500, 1, 0));
    device.replace(1999 * 512, 512, Candidate(7, 2000, 400, 0, 0));  // at the end of a block
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20) +
                             std::string(3000, '\x21') + "\xFF\xD9";
    device.replace(998 * 512, jpeg.size(), jpeg);  // across the first block boundary
    return {std::string(4, '\0') + device, std::string("\xE6\x03\x04\x00", 4) + device};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    velta::ByteReader header(data, kHeader);
    MemoryDevice device(data + kHeader, std::min(size - kHeader, kMaxDeviceBytes));
    if (header.le16(2) != 0) device.AddBadSectors(header.le16(0), header.le16(2) % 64);
    // One RAW searcher for the whole run: its ring of 20 blocks (10 MB) is set up once, not for every input. The
    // pass deletes a searcher whose Prepare fails; a new one is made then.
    static CRAWSearchController* raw = nullptr;
    if (raw == nullptr) raw = new CRAWSearchController;
    CRawFileInfoList hits;
    CIntelligentSearchController search;
    search.SetDevice(&device);
    search.AddController(raw);
    search.AddController(new MarkedSectorSearcher);
    SetRawFileInfoListForAll(search.controllers, &hits);
    QuietProgress progress;
    CandidateList candidates;
    if (RunIntelligentSearch(&progress, &search)) {
        CollectRankedCandidates(search.controllers, device.GetTotalSectors(), candidates);
    }
    bool rawKept = false;
    for (IFileSystemSearchController* c : search.controllers) {
        if (c == raw) rawKept = true;
        else delete c;
    }
    if (rawKept) raw->SetRawFileInfoList(nullptr);  // the list ends with this input
    else raw = nullptr;
    for (CSearchedPartitionInfo* c : candidates) delete c;
    return 0;
}
