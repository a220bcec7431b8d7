// Compound documents: header checks, the allocation table reached through the header's and the extra DIFAT
// sectors, the directory chain, and a walk of the root's red-black tree with every index bounded and visited once.
#include "views/preview/CompoundFile.h"

#include <cstring>
#include <unordered_set>

#include "platform/AsciiCase.h"
#include "platform/ByteReader.h"
#include "platform/Utf16.h"

namespace velta::views {
namespace {

// Lists the entries directly under the root of a compound document, reading it through a callback.
// ReadHeader collects the sectors of the allocation table, ReadDirectory follows the directory's
// chain through that table, and ReadCompoundRootEntries walks the tree of the root's children;
// each step needs what the one before stored. Sector numbers and entry ids are checked before use,
// and visited ones are remembered, so a looping chain or tree ends in failure instead of running
// on.
constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t kHeaderSize = 512;
constexpr size_t kHeaderByteOrder = 0x1C;
constexpr uint16_t kLittleEndianMark = 0xFFFE;
constexpr size_t kHeaderSectorShift = 0x1E;
constexpr size_t kHeaderFatSectorCount = 0x2C;
constexpr size_t kHeaderFirstDirectorySector = 0x30;
constexpr size_t kHeaderFirstDifatSector = 0x44;
constexpr size_t kHeaderDifatSectorCount = 0x48;
constexpr size_t kHeaderDifat = 0x4C;
constexpr size_t kHeaderDifatEntries = 109;

// Sector numbers above this are markers, such as the end of a chain, and must not be turned into
// file offsets.
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoStream = 0xFFFFFFFF;

constexpr size_t kEntrySize = 128;
constexpr size_t kEntryNameLength = 0x40;
constexpr size_t kEntryType = 0x42;
constexpr size_t kEntryLeft = 0x44;
constexpr size_t kEntryRight = 0x48;
constexpr size_t kEntryChild = 0x4C;
constexpr uint8_t kTypeStorage = 1;
constexpr uint8_t kTypeStream = 2;
constexpr uint8_t kTypeRoot = 5;
constexpr size_t kMaxNameBytes = 64;

// ReadHeader must succeed before ReadDirectory is called: it sets the sector size and count and
// the table that Next looks in.
class Reader {
public:
    Reader(const CompoundFileRead& read, uint64_t fileBytes) : m_read(read), m_fileBytes(fileBytes) {}

    bool ReadHeader() {
        uint8_t header[kHeaderSize];
        if (m_fileBytes < kHeaderSize || !m_read(0, header, kHeaderSize)) return false;
        if (std::memcmp(header, kSignature, sizeof kSignature) != 0) return false;
        ByteReader r(header, sizeof header);
        if (r.le16(kHeaderByteOrder) != kLittleEndianMark) return false;
        const uint16_t shift = r.le16(kHeaderSectorShift);
        // The two sector sizes accepted are 512 bytes (shift 9) and 4096 bytes (shift 12).
        if (shift != 9 && shift != 12) return false;
        m_sectorSize = size_t{1} << shift;
        // Sector n starts one sector in, after the header's own sector.
        m_sectorCount = m_fileBytes / m_sectorSize;
        // A file of 5300 bytes with 512-byte sectors gives 10 whole sectors, less the header's
        // one: 9, numbered 0 to 8. A partial sector at the end is not counted.
        if (m_sectorCount > 0) --m_sectorCount;
        m_fatSectorCount = r.le32(kHeaderFatSectorCount);
        m_firstDirectorySector = r.le32(kHeaderFirstDirectorySector);
        const uint32_t firstDifat = r.le32(kHeaderFirstDifatSector);
        const uint32_t difatCount = r.le32(kHeaderDifatSectorCount);
        // The table cannot take more sectors than the file has, which also bounds how far m_fat
        // can grow.
        if (m_fatSectorCount > m_sectorCount) return false;
        // The header has room for the first 109 table sectors only. With 512-byte sectors that
        // covers 109 * 128 = 13952 sectors, about 6.8 MiB; larger files go on in the DIFAT chain.
        for (size_t i = 0; i < kHeaderDifatEntries && m_fat.size() < m_fatSectorCount; ++i) {
            m_fat.push_back(r.le32(kHeaderDifat + 4 * i));
        }
        return r.ok() && ReadDifatChain(firstDifat, difatCount);
    }

    // The directory's entries in chain order, at most what the file can hold.
    bool ReadDirectory(std::vector<uint8_t>& out) {
        std::unordered_set<uint32_t> seen;
        uint32_t sector = m_firstDirectorySector;
        while (sector != kEndOfChain) {
            if (sector > kMaxRegularSector || sector >= m_sectorCount || !seen.insert(sector).second) return false;
            const size_t at = out.size();
            out.resize(at + m_sectorSize);
            if (!ReadSector(sector, out.data() + at)) return false;
            // The first parameter is taken by value, so the same variable can receive the next
            // sector.
            if (!Next(sector, sector)) return false;
        }
        return !out.empty();
    }

private:
    bool ReadSector(uint32_t sector, void* out) const {
        // Worked out in 64 bits, as the offset can pass 4 GiB. Sector 2 of 512 bytes lies at (2 +
        // 1) * 512 = 1536.
        return sector < m_sectorCount && m_read((uint64_t{sector} + 1) * m_sectorSize, out, m_sectorSize);
    }

    bool ReadDifatChain(uint32_t sector, uint32_t count) {
        std::unordered_set<uint32_t> seen;
        std::vector<uint8_t> buffer(m_sectorSize);
        // 127 table sectors for 512-byte sectors, 1023 for 4096.
        const size_t perSector = m_sectorSize / 4 - 1;  // the last entry links to the next DIFAT sector
        for (uint32_t n = 0; n < count && m_fat.size() < m_fatSectorCount; ++n) {
            if (sector > kMaxRegularSector || !seen.insert(sector).second || !ReadSector(sector, buffer.data())) return false;
            ByteReader r(buffer.data(), buffer.size());
            for (size_t i = 0; i < perSector && m_fat.size() < m_fatSectorCount; ++i) m_fat.push_back(r.le32(4 * i));
            sector = r.le32(4 * perSector);
        }
        // A chain that ends before giving every sector the header promised makes the document
        // unreadable.
        return m_fat.size() == m_fatSectorCount;
    }

    // The allocation-table entry of a sector, reading the table's sector on demand.
    bool Next(uint32_t sector, uint32_t& next) {
        const size_t perSector = m_sectorSize / 4;
        // With 512-byte sectors one table sector holds 128 entries, so sector 300 is entry 44 of
        // the third one (index 2), at byte 176.
        const size_t index = sector / perSector;
        if (index >= m_fat.size()) return false;
        // Only the last table sector read is kept, which saves a read whenever neighbouring links
        // fall in the same one.
        if (m_cachedFatIndex != index) {
            m_cachedFat.resize(m_sectorSize);
            if (!ReadSector(m_fat[index], m_cachedFat.data())) return false;
            m_cachedFatIndex = index;
        }
        ByteReader r(m_cachedFat.data(), m_cachedFat.size());
        next = r.le32(4 * (sector % perSector));
        return r.ok();
    }

    // Kept by reference: the callback must outlive the reader.
    const CompoundFileRead& m_read;
    uint64_t m_fileBytes;
    size_t m_sectorSize = 512;
    uint64_t m_sectorCount = 0;
    uint32_t m_fatSectorCount = 0;
    uint32_t m_firstDirectorySector = kEndOfChain;
    std::vector<uint32_t> m_fat;  // the sectors that hold the allocation table
    std::vector<uint8_t> m_cachedFat;
    // Matches no index, so the first lookup always reads.
    size_t m_cachedFatIndex = SIZE_MAX;
};

std::string EntryName(ByteReader& entry) {
    const uint16_t bytes = entry.le16(kEntryNameLength);
    // The length is in bytes and includes the closing zero: 10 bytes give 4 characters. A length
    // that cannot be right yields an empty name, but the entry is still listed.
    if (bytes < 2 || bytes > kMaxNameBytes || bytes % 2 != 0) return {};
    std::u16string name;
    for (size_t i = 0; i + 2 < bytes; i += 2) name.push_back(static_cast<char16_t>(entry.le16(i)));
    return Utf16ToNarrow(name);
}

}  // namespace

std::optional<std::vector<CompoundRootEntry>> ReadCompoundRootEntries(const CompoundFileRead& read, uint64_t fileBytes) {
    Reader reader(read, fileBytes);
    std::vector<uint8_t> directory;
    if (!reader.ReadHeader() || !reader.ReadDirectory(directory)) return std::nullopt;
    const size_t entryCount = directory.size() / kEntrySize;
    // A directory that was read holds at least one sector, so entry 0 is there without a further
    // check.
    ByteReader root(directory.data(), kEntrySize);
    if (root.u8(kEntryType) != kTypeRoot) return std::nullopt;

    // The root's children are one tree through the left and right links; a child's own child is a sub-storage's
    // content and is not followed.
    std::vector<CompoundRootEntry> entries;
    std::vector<uint32_t> pending{root.le32(kEntryChild)};
    // The root counts as visited from the start, so a link back to it fails like any other repeat.
    std::unordered_set<uint32_t> seen{0};
    while (!pending.empty()) {
        const uint32_t id = pending.back();
        pending.pop_back();
        if (id == kNoStream) continue;
        // One bad or repeated id rejects the whole document; no partial list is returned.
        if (id >= entryCount || !seen.insert(id).second) return std::nullopt;
        ByteReader entry(directory.data() + size_t{id} * kEntrySize, kEntrySize);
        const uint8_t type = entry.u8(kEntryType);
        if (type == kTypeStorage || type == kTypeStream) entries.push_back({EntryName(entry), type});
        // Links are followed even from entries of other types. The right one, pushed last, is
        // taken first, so the result is not in name order.
        pending.push_back(entry.le32(kEntryLeft));
        pending.push_back(entry.le32(kEntryRight));
    }
    return entries;
}

std::optional<std::vector<CompoundRootEntry>> ReadCompoundRootEntries(const uint8_t* data, size_t size) {
    const CompoundFileRead read = [data, size](uint64_t offset, void* out, size_t length) {
        // Compared by subtraction so that offset + length cannot overflow: with size 1000 and
        // offset 900, a length of 512 exceeds the 100 left and fails.
        if (offset > size || length > size - offset) return false;
        std::memcpy(out, data + offset, length);
        return true;
    };
    return ReadCompoundRootEntries(read, size);
}

bool HasRootStream(const std::vector<CompoundRootEntry>& entries, const std::vector<std::string>& names) {
    for (const CompoundRootEntry& e : entries) {
        // A storage with a matching name does not count, only a stream.
        if (e.type != kTypeStream) continue;
        for (const std::string& n : names) {
            if (EqualsIgnoringAsciiCase(e.name, n)) return true;
        }
    }
    return false;
}

}  // namespace velta::views
