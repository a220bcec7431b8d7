// Fills an mkfs.exfat image with entry sets, chains and bitmap bits, as an exFAT driver would.
#include "ExFatImageWriter.h"

#include <cstring>

#include "support/ByteBuilders.h"

namespace velta::test {

namespace {

constexpr uint16_t kPinnedTime = (5 << 11) | (6 << 5) | 4;          // 05:06:08
constexpr uint16_t kPinnedDate = ((2021 - 1980) << 9) | (3 << 5) | 4;  // 2021-03-04

// Decodes UTF-8 by its lead byte: "é" is C3 A9, so 3 << 6 | 0x29 gives U+00E9. The input is taken
// to be well formed; a sequence cut off by the end of the string is decoded from the bytes it has.
std::u16string Utf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const uint8_t c = static_cast<uint8_t>(s[i]);
        uint32_t cp;
        size_t n;
        if (c < 0x80) cp = c, n = 1;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 2;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 3;
        else cp = c & 0x07, n = 4;
        for (size_t k = 1; k < n && i + k < s.size(); ++k) cp = cp << 6 | (static_cast<uint8_t>(s[i + k]) & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            // Above U+FFFF a character takes two units: U+1F600 becomes D83D DE00. Name lengths
            // and the 15 characters of a name entry count units, not characters.
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// The up-case mapping of mkfs.exfat's table for the characters tests use (ASCII and Latin-1 letters).
char16_t UpCase(char16_t u) {
    if (u >= u'a' && u <= u'z') return static_cast<char16_t>(u - 32);
    // 0xF7 is the division sign and has no capital. 0xFF is left out of the range because its
    // capital is not 32 below it.
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char16_t>(u - 32);
    return u;
}

// Rotates right by one bit and adds a byte, low byte of each unit first. Hashing the up-cased name
// gives "a.bin" and "A.BIN" the same value, as exFAT compares names without case.
uint16_t NameHash(const std::u16string& name) {
    uint16_t hash = 0;
    for (char16_t u : name) {
        const char16_t up = UpCase(u);
        for (uint8_t b : {static_cast<uint8_t>(up & 0xFF), static_cast<uint8_t>(up >> 8)})
            hash = static_cast<uint16_t>(((hash & 1) ? 0x8000 : 0) + (hash >> 1) + b);
    }
    return hash;
}

uint16_t SetChecksum(const uint8_t* set, size_t bytes) {
    uint16_t sum = 0;
    for (size_t i = 0; i < bytes; ++i) {
        // Bytes 2 and 3 hold the checksum itself and are left out, so the result doesn't depend on
        // what they contain.
        if (i == 2 || i == 3) continue;
        sum = static_cast<uint16_t>(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + set[i]);
    }
    return sum;
}

}  // namespace

// Reads the geometry that the other methods calculate with. When the file can't be opened or isn't
// a fitting exFAT image, ok() stays false and the remaining fields keep their defaults, so callers
// check it first.
ExFatImageWriter::ExFatImageWriter(const std::string& path)
    : m_file(path, std::ios::in | std::ios::out | std::ios::binary) {
    if (!m_file) return;
    uint8_t boot[512];
    ReadAt(0, boot, sizeof boot);
    // boot[108] is the sector size as a power of two. 9 means 512 bytes, the size used in the
    // offsets throughout this class.
    if (std::memcmp(boot + 3, "EXFAT   ", 8) != 0 || boot[108] != 9) return;
    m_fatOffset = static_cast<uint64_t>(Le32At(boot + 80)) * 512;
    m_heapOffset = static_cast<uint64_t>(Le32At(boot + 88)) * 512;
    m_clusterCount = Le32At(boot + 92);
    m_rootCluster = Le32At(boot + 96);
    // boot[109] is the number of sectors in a cluster as a power of two: 3 gives 4096 bytes.
    m_clusterBytes = 512u << boot[109];
    std::vector<uint8_t> root(m_clusterBytes);
    ReadAt(ClusterOffset(m_rootCluster), root.data(), root.size());
    for (size_t i = 0; i < root.size(); i += 32) {
        // 0x81 is the Allocation Bitmap entry, with its first cluster at offset 20. The search
        // covers the root's first cluster.
        if (root[i] == 0x81) m_bitmapCluster = Le32At(&root[i + 20]);
    }
    m_ok = m_bitmapCluster >= 2 && static_cast<bool>(m_file);
}

// The cluster heap starts with cluster 2, so cluster must be 2 or more.
uint64_t ExFatImageWriter::ClusterOffset(uint32_t cluster) const {
    return m_heapOffset + static_cast<uint64_t>(cluster - 2) * m_clusterBytes;
}

void ExFatImageWriter::ReadAt(uint64_t offset, void* out, size_t n) {
    m_file.seekg(static_cast<std::streamoff>(offset));
    m_file.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
}

void ExFatImageWriter::WriteAt(uint64_t offset, const void* in, size_t n) {
    // A seek also has to come between a read and a write on the same fstream, which seeking at
    // each access ensures.
    m_file.seekp(static_cast<std::streamoff>(offset));
    m_file.write(static_cast<const char*>(in), static_cast<std::streamsize>(n));
}

void ExFatImageWriter::SetFatEntry(uint32_t cluster, uint32_t value) {
    uint8_t b[4];
    PutLe32(b, value);
    WriteAt(m_fatOffset + 4ull * cluster, b, 4);
}

uint32_t ExFatImageWriter::GetFatEntry(uint32_t cluster) {
    uint8_t b[4];
    ReadAt(m_fatOffset + 4ull * cluster, b, 4);
    return Le32At(b);
}

// Bit 0 of the first byte is cluster 2: cluster 13 is bit 3 of byte 1. The byte is read first so
// that its seven neighbours keep their state. The bitmap's clusters are taken to be contiguous.
void ExFatImageWriter::SetBitmapBit(uint32_t cluster, bool used) {
    const uint64_t at = ClusterOffset(m_bitmapCluster) + (cluster - 2) / 8;
    uint8_t b;
    ReadAt(at, &b, 1);
    const uint8_t mask = static_cast<uint8_t>(1u << ((cluster - 2) % 8));
    b = used ? (b | mask) : (b & ~mask);
    WriteAt(at, &b, 1);
}

// Searches upwards from m_nextFree and doesn't go back, so clusters freed by Delete are not handed
// out again by the same writer and the deleted data stays. Returns fewer than count when the
// volume runs out.
std::vector<uint32_t> ExFatImageWriter::Allocate(uint32_t count, bool fragment) {
    std::vector<uint32_t> clusters;
    std::vector<uint8_t> bitmap((m_clusterCount + 7) / 8);
    ReadAt(ClusterOffset(m_bitmapCluster), bitmap.data(), bitmap.size());
    auto isFree = [&](uint32_t c) { return !(bitmap[(c - 2) / 8] & (1u << ((c - 2) % 8))); };
    uint32_t c = m_nextFree;
    // Cluster numbers run from 2 to m_clusterCount + 1.
    while (clusters.size() < count && c < m_clusterCount + 2) {
        if (isFree(c)) {
            clusters.push_back(c);
            // With clusters free from 10 on, three fragments become 10, 12 and 14.
            if (fragment) ++c;  // leave a hole
        }
        ++c;
    }
    m_nextFree = c;
    for (uint32_t k : clusters) SetBitmapBit(k, true);
    return clusters;
}

// Returns an image offset, or 0 when the directory has no room; 0 can't be a slot, as the boot
// sector lies there. For 4 entries with the run ending at index 9, the slot starts at index 6.
uint64_t ExFatImageWriter::FreeSlot(uint32_t dir, uint32_t entries) {
    // Directories here are one cluster long: the slot is the first run of unused entries.
    std::vector<uint8_t> bytes(m_clusterBytes);
    ReadAt(ClusterOffset(dir), bytes.data(), bytes.size());
    uint32_t run = 0;
    for (uint32_t i = 0; i < m_clusterBytes / 32; ++i) {
        run = bytes[i * 32] == 0 ? run + 1 : 0;
        if (run == entries) return ClusterOffset(dir) + 32ull * (i + 1 - entries);
    }
    return 0;
}

ExFatImageWriter::Entry ExFatImageWriter::AddFile(uint32_t dir, const std::string& utf8Name, const std::string& data,
                                                  bool chained, bool fragment) {
    return AddSet(dir, utf8Name, 0x20, data, chained, fragment, false);
}

ExFatImageWriter::Entry ExFatImageWriter::AddDirectory(uint32_t dir, const std::string& utf8Name, bool chained) {
    // The folder's data is one cluster of zeros: an entry type of 0 means unused, which is what
    // FreeSlot looks for later.
    return AddSet(dir, utf8Name, 0x10, std::string(m_clusterBytes, '\0'), chained, false, true);
}

// Writes the data and its FAT links first, then builds the entry set in memory and writes it into
// the directory. A result with setOffset 0 means that clusters or directory room ran out.
ExFatImageWriter::Entry ExFatImageWriter::AddSet(uint32_t dir, const std::string& utf8Name, uint16_t attributes,
                                                 const std::string& data, bool chained, bool fragment,
                                                 bool directory) {
    Entry e;
    const std::u16string name = Utf16(utf8Name);
    // Rounds up to 15 units an entry: 31 units need 3.
    const uint32_t nameEntries = static_cast<uint32_t>((name.size() + 14) / 15);
    const uint32_t count = static_cast<uint32_t>((data.size() + m_clusterBytes - 1) / m_clusterBytes);
    // Without a FAT chain the clusters are found by counting from the first, so holes are allowed
    // for chained files only.
    std::vector<uint32_t> clusters = Allocate(count, fragment && chained);
    if (clusters.size() != count) return e;
    for (uint32_t i = 0; i < count; ++i) {
        std::string piece = data.substr(static_cast<size_t>(i) * m_clusterBytes, m_clusterBytes);
        piece.resize(m_clusterBytes, '\0');
        WriteAt(ClusterOffset(clusters[i]), piece.data(), piece.size());
        if (chained) SetFatEntry(clusters[i], i + 1 < count ? clusters[i + 1] : 0xFFFFFFFF);
    }
    std::vector<uint8_t> set(32ull * (2 + nameEntries), 0);
    uint8_t* file = set.data();
    file[0] = 0x85;
    // The count leaves out the File entry itself: one Stream entry plus the name entries.
    file[1] = static_cast<uint8_t>(1 + nameEntries);
    PutLe16(file + 4, attributes);
    // Creation, modification and access stamps lie 4 bytes apart, time before date; fixed values
    // keep the image the same from run to run.
    for (int k = 0; k < 3; ++k) {
        PutLe16(file + 8 + 4 * k, kPinnedTime);
        PutLe16(file + 10 + 4 * k, kPinnedDate);
    }
    uint8_t* stream = file + 32;
    stream[0] = 0xC0;
    stream[1] = chained ? 1 : 3;
    stream[3] = static_cast<uint8_t>(name.size());
    PutLe16(stream + 4, NameHash(name));
    const uint64_t length = directory ? m_clusterBytes : data.size();
    PutLe64(stream + 8, length);
    // An empty file owns no cluster and stores 0.
    PutLe32(stream + 20, count ? clusters[0] : 0);
    PutLe64(stream + 24, directory ? m_clusterBytes : length);
    for (uint32_t k = 0; k < nameEntries; ++k) {
        uint8_t* n = file + 64 + 32 * k;
        n[0] = 0xC1;
        for (uint32_t u = 0; u < 15 && 15 * k + u < name.size(); ++u) PutLe16(n + 2 + 2 * u, name[15 * k + u]);
    }
    // Has to come after the last change to the set, since the sum covers the Stream and name
    // entries too.
    PutLe16(file + 2, SetChecksum(set.data(), set.size()));
    e.setOffset = FreeSlot(dir, 2 + nameEntries);
    if (e.setOffset == 0) return Entry{};
    WriteAt(e.setOffset, set.data(), set.size());
    e.secondaryCount = 1 + nameEntries;
    e.firstCluster = count ? clusters[0] : 0;
    e.clusterCount = count;
    e.chained = chained;
    return e;
}

void ExFatImageWriter::Delete(const Entry& entry) {
    for (uint32_t k = 0; k <= entry.secondaryCount; ++k) {
        uint8_t type;
        ReadAt(entry.setOffset + 32ull * k, &type, 1);
        // 0x85, 0xC0 and 0xC1 become 0x05, 0x40 and 0x41; the rest of each entry is kept, so the
        // set can still be parsed.
        type &= 0x7F;
        WriteAt(entry.setOffset + 32ull * k, &type, 1);
    }
    uint32_t c = entry.firstCluster;
    for (uint32_t k = 0; k < entry.clusterCount; ++k) {
        SetBitmapBit(c, false);
        // Following the chain after the bit is cleared works because freeing leaves the FAT alone.
        // Unchained files lie in consecutive clusters.
        c = entry.chained ? GetFatEntry(c) : c + 1;
    }
}

void ExFatImageWriter::PinVolumeSerial(uint32_t serial) {
    // The main boot region starts at sector 0 and its backup at sector 12, each 12 sectors long.
    for (uint64_t region : {0ull, 12ull}) {
        std::vector<uint8_t> sectors(12 * 512);
        ReadAt(region * 512, sectors.data(), sectors.size());
        PutLe32(&sectors[100], serial);
        uint32_t sum = 0;
        for (size_t i = 0; i < 11 * 512; ++i) {
            // VolumeFlags and PercentInUse change while a volume is in use, so the format leaves
            // them out of the boot checksum.
            if (i == 106 || i == 107 || i == 112) continue;
            sum = ((sum & 1) ? 0x80000000u : 0) + (sum >> 1) + sectors[i];
        }
        // The region's last sector holds the 32-bit sum repeated 128 times, so it has to be
        // written after the serial is in place and summed.
        for (size_t i = 11 * 512; i < 12 * 512; i += 4) PutLe32(&sectors[i], sum);
        WriteAt(region * 512, sectors.data(), sectors.size());
    }
}

}  // namespace velta::test
