// A disk through the lost-partition checkers at its first sectors, and the cylinder walk over it. The input is the
// disk's first sectors; zeros follow it up to two cylinders of either geometry, so the walk always runs (it needs a
// whole cylinder: 15,120 sectors of 240 heads, 16,065 of 255) without inputs of megabytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FatFuzzImages.h"
#include "FuzzSeeds.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "storage/partition/LostPartitionSearcher.h"

namespace {

constexpr uint64_t kSectorBytes = 512;
constexpr uint64_t kLeastSectors = 2 * 255 * 63;

// The input's bytes in place, then zeros; a last partial sector of the input is left out, as an image file's is.
class ZeroExtendedDevice : public IStorageDevice {
public:
    ZeroExtendedDevice(const uint8_t* data, size_t size)
        : m_data(data), m_held(size / kSectorBytes), m_total(std::max<uint64_t>(m_held, kLeastSectors)) {}
    bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
        if (first >= m_total || count > m_total - first) return false;
        auto* out = static_cast<uint8_t*>(buffer);
        const uint64_t fromInput = first < m_held ? std::min(count, m_held - first) : 0;
        if (fromInput != 0) std::memcpy(out, m_data + first * kSectorBytes, fromInput * kSectorBytes);
        std::memset(out + fromInput * kSectorBytes, 0, (count - fromInput) * kSectorBytes);
        return true;
    }
    uint64_t GetTotalSectors() override { return m_total; }
    bool Open() override { return true; }
    bool Close() override { return true; }

private:
    const uint8_t* m_data;
    uint64_t m_held;
    uint64_t m_total;
};

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() { return {BuildFat12FuzzImage(), BuildExFatFuzzImage()}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSectorBytes) return 0;
    ZeroExtendedDevice device(data, size);
    CPartitionFATSearchController fat;
    CPartitionNTFSSearchController ntfs;
    CPartitionEXT2SearchController ext2;
    IPartitionFileSystemSearchController* checkers[] = {&fat, &ntfs, &ext2};
    uint8_t sector[kSectorBytes];
    for (uint64_t position : {0ull, 1ull, 63ull}) {
        if (!device.ReadSectors(sector, position, 1)) break;
        for (IPartitionFileSystemSearchController* c : checkers) {
            c->SetDevice(&device);
            FoundPartition found;
            if (c->CheckSector(sector, position, &found)) delete found.partitionDevice;
        }
    }
    LostPartitionSearcher search;
    search.SetDevice(&device);
    for (IPartitionFileSystemSearchController* c : checkers) search.AddController(c);
    search.AddAlgorithms(240);
    search.SearchAll();
    return 0;
}
