// Loads one FAT copy, judges it and answers chain links; the double table falls back to the second copy.
#include "FATTable.h"

#include <cstring>
#include <vector>

#include "engine/model/SectorSalvage.h"
#include "platform/ByteReader.h"

using velta::ByteReader;
namespace {

constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kFat12Min = 1, kFat12Max = 12;
constexpr uint32_t kFat16Min = 12, kFat16Max = 256;
constexpr uint32_t kFat32Min = 256, kFat32Max = 128000;
constexpr uint32_t kExFatMin = 256, kExFatMax = 0x1FFFFFF;
constexpr uint32_t kFat16LinkMax = 0xFFF6;
constexpr uint32_t kFat32LinkMax = 0x0FFFFFF6;
constexpr uint32_t kEndOfChain = 0xFFFFFFFF;
constexpr uint32_t kEndMarker = 0x0FFFFFF8;

// The first sector of a copy, which the start tests look at.
ByteReader StartSector(const uint8_t* sector) { return ByteReader(sector, kSectorBytes); }

// Entry i of n entries of entryBytes each; 0 past them.
uint32_t EntryAt(ByteReader& table, uint32_t i, uint32_t entryBytes) {
    return entryBytes == 2 ? table.le16(2ull * i) : table.le32(4ull * i);
}

}  // namespace

bool IsFAT12TableStart(const uint8_t* s) { return (StartSector(s).le32(0) & 0x00FFFFF0) == 0x00FFFFF0; }
bool IsFAT16TableStart(const uint8_t* s) { return StartSector(s).le32(0) == 0xFFFFFFF8; }
bool IsFAT32TableStart(const uint8_t* s) {
    ByteReader r = StartSector(s);
    const uint32_t v = r.le32(0) & 0x0FFFFFFF;
    return v == 0x0FFFFFF8 && (r.le32(4) & v) == v;
}
bool IsExFATTableStart(const uint8_t* s) {
    ByteReader r = StartSector(s);
    return r.le32(0) == 0xFFFFFFF8 && r.le32(4) >= 0xFFFFFFF8;
}

bool FatEntriesPlausible(const uint8_t* bytes, uint32_t n, uint32_t entryBytes, uint32_t linkMax) {
    ByteReader table(bytes, static_cast<size_t>(n) * entryBytes);
    auto isLink = [linkMax](uint32_t e) { return e >= 2 && e <= linkMax; };
    // A link past the table, the value 1, or a cluster that points to itself.
    for (uint32_t i = 2; i < n; ++i) {
        const uint32_t e = EntryAt(table, i, entryBytes);
        if ((e >= n && isLink(e)) || e == 1 || e == i) return false;
    }
    // Two clusters linking to one, or a loop. A walk stops at a cluster an earlier walk already covered, which
    // gives the same answer without walking fragmented chains over and over.
    std::vector<uint32_t> pred;
    std::vector<uint32_t> walkOf;
    try {
        pred.assign(n, 0);
        walkOf.assign(n, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint32_t walk = 0;
    for (uint32_t i = 2; i < n; ++i) {
        if (pred[i] != 0 || walkOf[i] != 0) continue;
        ++walk;
        uint32_t c = i;
        walkOf[c] = walk;
        uint64_t steps = 0;
        while (true) {
            const uint32_t e = EntryAt(table, c, entryBytes);
            if (!isLink(e) || e >= n) break;
            if (pred[e] == 0) {
                pred[e] = c;
            } else if (pred[e] != c) {
                return false;
            }
            if (walkOf[e] == walk) return false;  // back into this walk: a loop
            if (walkOf[e] != 0) break;             // joins a chain already checked
            walkOf[e] = walk;
            if (++steps >= n - 2) return false;
            c = e;
        }
    }
    return true;
}

IRealFATTable::IRealFATTable(IStorageDevice* device, uint64_t firstSector, uint32_t sectorCount, uint32_t minSectors,
                             uint32_t maxSectors)
    : m_device(device), m_firstSector(firstSector), m_sectorCount(sectorCount), m_entryCount(sectorCount * 128u) {
    if (sectorCount < minSectors || sectorCount > maxSectors || device == nullptr) return;
    // A copy that does not lie whole on the device is never allocated: its size came from a damaged boot sector,
    // and a copy that cannot be read would only be judged as zeros.
    const uint64_t total = device->GetTotalSectors();
    if (firstSector >= total || sectorCount > total - firstSector) return;
    const size_t bytes = static_cast<size_t>(sectorCount) * kSectorBytes;
    m_buffer.reset(new uint8_t[bytes]);
    // Sectors that cannot be read are zeros: a copy without its first sector fails every start test.
    m_unreadableCount = ReadSectorsKeepingReadable(device, m_buffer.get(), firstSector, sectorCount, &m_unreadable);
    if (m_unreadableCount == 0) m_unreadable.clear();
}

void IRealFATTable::FillUnreadableFrom(uint64_t otherFirstSector) {
    if (!m_buffer || m_unreadableCount == 0) return;
    // A device that went away has no mirror to give either.
    for (uint32_t i = 0; i < m_sectorCount && i < m_unreadable.size() && !m_device->GoneAtSector(); ++i) {
        if (!m_unreadable[i]) continue;
        if (!m_device->ReadSectors(m_buffer.get() + static_cast<size_t>(i) * kSectorBytes, otherFirstSector + i, 1)) {
            std::memset(m_buffer.get() + static_cast<size_t>(i) * kSectorBytes, 0, kSectorBytes);
            continue;
        }
        m_unreadable[i] = false;
        --m_unreadableCount;
    }
}

ByteReader IRealFATTable::Table() const {
    return ByteReader(m_buffer.get(), static_cast<size_t>(m_sectorCount) * kSectorBytes);
}

CFAT12Table::CFAT12Table(IStorageDevice* device, uint64_t firstSector, uint32_t sectorCount)
    : IRealFATTable(device, firstSector, sectorCount, kFat12Min, kFat12Max) {}

uint32_t CFAT12Table::NextCluster(uint32_t cluster) {
    if (!m_buffer) return 0;
    // A word that would end past the copy reads as 0: a free cluster.
    const uint32_t word = Table().le16(static_cast<uint64_t>(cluster) * 3 / 2);
    const uint32_t e = (cluster & 1) ? word >> 4 : word & 0xFFF;
    if (e == 0xFFF) return kEndOfChain;
    if (e >= 0xFF8) return kEndMarker;
    return e;
}

bool CFAT12Table::IsValid() { return m_buffer && IsFAT12TableStart(m_buffer.get()); }

CFAT16Table::CFAT16Table(IStorageDevice* device, uint64_t firstSector, uint32_t sectorCount)
    : IRealFATTable(device, firstSector, sectorCount, kFat16Min, kFat16Max) {}

uint32_t CFAT16Table::NextCluster(uint32_t cluster) {
    if (!m_buffer) return 0;
    const uint32_t e = Table().le16(2ull * cluster);
    if (e == 0xFFFF) return kEndOfChain;
    if (e >= 0xFFF8) return kEndMarker;
    return e;
}

bool CFAT16Table::IsValid() {
    return m_buffer && IsFAT16TableStart(m_buffer.get()) &&
           FatEntriesPlausible(m_buffer.get(), m_sectorCount * 256u, 2, kFat16LinkMax);
}

CFAT32Table::CFAT32Table(IStorageDevice* device, uint64_t firstSector, uint32_t sectorCount)
    : IRealFATTable(device, firstSector, sectorCount, kFat32Min, kFat32Max) {}

CFAT32Table::CFAT32Table(IStorageDevice* device, uint64_t firstSector, uint32_t sectorCount, uint32_t minSectors,
                         uint32_t maxSectors)
    : IRealFATTable(device, firstSector, sectorCount, minSectors, maxSectors) {}

uint32_t CFAT32Table::NextCluster(uint32_t cluster) {
    if (!m_buffer) return 0;
    return Table().le32(4ull * cluster);
}

bool CFAT32Table::IsValid() {
    return m_buffer && IsFAT32TableStart(m_buffer.get()) &&
           FatEntriesPlausible(m_buffer.get(), m_entryCount, 4, kFat32LinkMax);
}

CFAT64Table::CFAT64Table(IStorageDevice* device, uint64_t firstSector, uint32_t sectorCount)
    : CFAT32Table(device, firstSector, sectorCount, kExFatMin, kExFatMax) {}

bool CFAT64Table::IsValid() { return m_buffer && IsExFATTableStart(m_buffer.get()); }

uint32_t CDoubleFATTable::NextCluster(uint32_t cluster) {
    if (m_first) return m_first->NextCluster(cluster);
    if (m_second) return m_second->NextCluster(cluster);
    return 0;
}

IRealFATTable* CreateFatTable(IStorageDevice* device, uint32_t type, uint64_t firstSector, uint32_t sectorCount,
                              std::optional<uint64_t> mirrorFirstSector) {
    IRealFATTable* table = nullptr;
    switch (type) {
        case 0: table = new CFAT12Table(device, firstSector, sectorCount); break;
        case 1: table = new CFAT16Table(device, firstSector, sectorCount); break;
        case 2: table = new CFAT32Table(device, firstSector, sectorCount); break;
        case 8: table = new CFAT64Table(device, firstSector, sectorCount); break;
        default: return nullptr;
    }
    if (mirrorFirstSector && table->HasUnreadableSectors()) table->FillUnreadableFrom(*mirrorFirstSector);
    if (!table->IsValid()) {
        delete table;
        return nullptr;
    }
    return table;
}

CDoubleFATTable* CreateDoubleFatTable(IStorageDevice* device, const FatLayout& layout, bool useFirst, bool useSecond) {
    const uint32_t type = layout.Type();
    const uint64_t firstFATSector = layout.FirstFATSector();
    const uint32_t sectorCount = layout.FATSectors();
    // A copy is read only where the volume holds it: a table longer than the volume is a damaged size.
    auto inVolume = [&layout, sectorCount](uint64_t at) {
        return at >= layout.PartitionStart() && at < layout.EndSector() && sectorCount <= layout.EndSector() - at;
    };
    const uint64_t secondSector = firstFATSector + sectorCount;
    const bool secondUsable = useSecond && layout.FATCount() >= 2 && inVolume(secondSector);
    IRealFATTable* first =
        useFirst && inVolume(firstFATSector)
            ? CreateFatTable(device, type, firstFATSector, sectorCount,
                             secondUsable ? std::optional<uint64_t>(secondSector) : std::nullopt)
            : nullptr;
    IRealFATTable* second = nullptr;
    if (first == nullptr && useSecond && inVolume(secondSector)) {
        second = CreateFatTable(device, type, secondSector, sectorCount);
    }
    return new CDoubleFATTable(first, second);
}
