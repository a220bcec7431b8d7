// An MBR with its extended chain, a GPT or a whole-disk volume, read from an in-memory disk.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "storage/partition/PartitionTable.h"
#include "tests/support/MemoryDevice.h"

namespace {

void PutEntry(std::string& s, size_t sectorOffset, int index, uint8_t type, uint32_t first, uint32_t count) {
    const size_t at = sectorOffset + 446 + 16 * static_cast<size_t>(index);
    s[at + 4] = static_cast<char>(type);
    std::memcpy(&s[at + 8], &first, 4);
    std::memcpy(&s[at + 12], &count, 4);
    s[sectorOffset + 510] = static_cast<char>(0x55);
    s[sectorOffset + 511] = static_cast<char>(0xAA);
}

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    // MBR: a primary and an extended chain of two EBRs, the last linking back to the first.
    std::string mbr(64 * kSectorSize, '\0');
    PutEntry(mbr, 0, 0, 0x06, 1, 8);
    PutEntry(mbr, 0, 1, 0x0F, 16, 40);
    PutEntry(mbr, 16 * kSectorSize, 0, 0x07, 1, 4);
    PutEntry(mbr, 16 * kSectorSize, 1, 0x05, 10, 10);
    PutEntry(mbr, 26 * kSectorSize, 0, 0x83, 1, 4);
    PutEntry(mbr, 26 * kSectorSize, 1, 0x05, 0, 10);
    // GPT: protective MBR and two basic-data entries.
    std::string gpt(64 * kSectorSize, '\0');
    PutEntry(gpt, 0, 0, 0xEE, 1, 63);
    static const uint8_t kBasicData[16] = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                                           0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};
    for (size_t e : {size_t{0}, size_t{127}}) {
        char* entry = &gpt[2 * kSectorSize + e * 128];
        std::memcpy(entry, kBasicData, 16);
        const uint64_t first = e == 0 ? 40 : 50, last = e == 0 ? 49 : 70;
        std::memcpy(entry + 32, &first, 8);
        std::memcpy(entry + 40, &last, 8);
    }
    return {mbr, gpt};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryDevice disk(data, size);
    PartitionList list;
    if (IsProtectiveMbr(&disk)) {
        ParseGptPartitions(&disk, list);
    } else {
        AddWholeDiskVolume(&disk, list);
        ParseMbrPartitions(&disk, list);
    }
    HasLdmPartitionType(&disk);
    for (PartitionRecord& r : list) {
        uint8_t sector[kSectorSize];
        if (r.partition) r.partition->ReadSectors(sector, 0, 1);
    }
    return 0;
}
