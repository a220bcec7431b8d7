// Hand-laid FAT12 and exFAT seed volumes: every structure the readers parse appears once.
#include "FatFuzzImages.h"

#include <string>

#include "tests/support/ByteBuilders.h"

namespace {

using namespace velta::test;

// Lays out two small volumes byte by byte in zero-filled strings, so a field not written stays
// zero. The helpers patch 32-byte directory entries and 12-bit table links in place and never grow
// the string, so callers must pass offsets inside it. Each builder writes the boot fields first
// and derives the table, root and cluster offsets from the same geometry; changing one number
// means moving the rest. The date words encode 4 March 2021, as 41 years after 1980.
void ShortEntry(std::string& s, size_t at, const char* name11, uint8_t attr, uint16_t cluster, uint32_t size) {
    s.replace(at, 11, name11, 11);
    s[at + 11] = static_cast<char>(attr);
    PutLe16(s, at + 16, (41 << 9) | (3 << 5) | 4);
    PutLe16(s, at + 24, (41 << 9) | (3 << 5) | 4);
    PutLe16(s, at + 26, cluster);
    PutLe32(s, at + 28, size);
}

// The piece must hold 13 UTF-16 units, since all are read; both callers pass exactly 13, so no
// terminator is needed. The offsets step around the attribute, type and checksum bytes at 11 to 13
// and the cluster field at 26.
void LongEntry(std::string& s, size_t at, uint8_t sequence, const char16_t* piece13) {
    s[at] = static_cast<char>(sequence);
    s[at + 11] = 0x0F;
    static const size_t kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (int i = 0; i < 13; ++i) PutLe16(s, at + kOffsets[i], piece13[i]);
}

void Fat12Link(std::string& s, size_t fat, uint32_t cluster, uint32_t value) {
    // Two 12-bit entries share three bytes. Cluster 3 starts at byte 4 and is odd, so 0xFFF is
    // stored as 0xFFF0 in the upper bits and the low nibble, part of cluster 2's entry, is kept.
    // An even cluster keeps the top nibble instead.
    const size_t at = fat + cluster * 3 / 2;
    uint16_t word = static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8;
    word = (cluster & 1) ? static_cast<uint16_t>((word & 0x000F) | (value << 4))
                         : static_cast<uint16_t>((word & 0xF000) | (value & 0xFFF));
    PutLe16(s, at, word);
}

}  // namespace

std::string BuildFat12FuzzImage() {
    std::string s(200 * 512, '\0');
    s[0] = '\xEB', s[1] = 0x3C, s[2] = '\x90';
    s.replace(3, 8, "VELTAFZ ");
    PutLe16(s, 11, 512);
    s[13] = 1;
    PutLe16(s, 14, 1);
    s[16] = 2;
    PutLe16(s, 17, 224);
    PutLe16(s, 19, 200);
    s[21] = '\xF8';
    PutLe16(s, 22, 1);
    s.replace(54, 8, "FAT12   ");
    s[510] = 0x55, s[511] = static_cast<char>(0xAA);
    // Both table copies get the same links. The deleted files' clusters 7 and 10 get none and so
    // read as free.
    for (size_t fat : {512u, 1024u}) {
        s[fat] = '\xF8', s[fat + 1] = '\xFF', s[fat + 2] = '\xFF';
        Fat12Link(s, fat, 3, 0xFFF);  // live file, one cluster
        Fat12Link(s, fat, 5, 0xFFF);  // the subfolder
    }
    // One reserved sector and two one-sector tables put the root at sector 3; its 224 entries of
    // 32 bytes fill 14 sectors, so data starts at 17.
    const size_t root = 3 * 512;
    ShortEntry(s, root, "FUZZ VOL   ", 0x08, 0, 0);
    LongEntry(s, root + 32, 0x41, u"Live file.txt");
    ShortEntry(s, root + 64, "LIVEFI~1TXT", 0x20, 3, 100);
    LongEntry(s, root + 96, 0xE5, u"Deleted é.txt");
    // The literal is split because E is a hex digit and would otherwise be taken into the \xE5
    // escape.
    ShortEntry(s, root + 128, "\xE5" "ELETE~1TXT", 0x20, 7, 700);
    ShortEntry(s, root + 160, "SUB        ", 0x10, 5, 0);
    const size_t data = 17 * 512;
    // Data clusters are numbered from 2, so cluster 5 is sector 17 + 3 = 20.
    const size_t sub = data + (5 - 2) * 512;
    ShortEntry(s, sub, ".          ", 0x10, 5, 0);
    ShortEntry(s, sub + 32, "..         ", 0x10, 0, 0);
    ShortEntry(s, sub + 64, "\xE5" "ONE    JPG", 0x20, 10, 600);
    s.replace(data + (10 - 2) * 512, 10, std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
    return s;
}

std::string BuildExFatFuzzImage() {
    const uint32_t fatOffset = 24, fatLength = 256, heap = fatOffset + fatLength, clusters = 200;
    std::string s((heap + clusters) * 512ull, '\0');
    // The main boot sector and its backup at sector 12 get the same fields.
    for (size_t region : {0u, 12u * 512}) {
        s[region] = '\xEB', s[region + 1] = 0x76, s[region + 2] = '\x90';
        s.replace(region + 3, 8, "EXFAT   ");
        PutLe64(s, region + 72, heap + clusters);
        PutLe32(s, region + 80, fatOffset);
        PutLe32(s, region + 84, fatLength);
        PutLe32(s, region + 88, heap);
        PutLe32(s, region + 92, clusters);
        PutLe32(s, region + 96, 4);
        // Sector and cluster sizes are powers of two here: 2^9 bytes per sector, 2^0 sectors per
        // cluster, then one table.
        s[region + 108] = 9, s[region + 109] = 0, s[region + 110] = 1;
        s[region + 510] = 0x55, s[region + 511] = static_cast<char>(0xAA);
    }
    const size_t fat = fatOffset * 512;
    PutLe32(s, fat, 0xFFFFFFF8);
    PutLe32(s, fat + 4, 0xFFFFFFFF);
    PutLe32(s, fat + 4 * 4, 0xFFFFFFFF);   // root
    PutLe32(s, fat + 4 * 10, 11);          // chained file 10 → 11
    PutLe32(s, fat + 4 * 11, 0xFFFFFFFF);
    auto cluster = [&](uint32_t c) { return (heap + (c - 2)) * 512ull; };
    auto set = [&](size_t at, bool deleted, uint16_t attr, uint8_t flags, uint32_t first, uint64_t size,
                   const char16_t* name, uint8_t length) {
        // Bit 0x80 marks an entry in use, so a live set has types 0x85, 0xC0 and 0xC1 and a
        // deleted one 0x05, 0x40 and 0x41. With a single name entry, a name may have at most 15
        // units.
        const uint8_t in = deleted ? 0 : 0x80;
        s[at] = static_cast<char>(0x05 | in);
        s[at + 1] = 2;
        PutLe16(s, at + 4, attr);
        PutLe16(s, at + 14, (41 << 9) | (3 << 5) | 4);
        s[at + 32] = static_cast<char>(0x40 | in);
        s[at + 33] = static_cast<char>(flags);
        s[at + 35] = static_cast<char>(length);
        PutLe64(s, at + 40, size);
        PutLe32(s, at + 52, first);
        PutLe64(s, at + 56, size);
        s[at + 64] = static_cast<char>(0x41 | in);
        for (uint8_t i = 0; i < length; ++i) PutLe16(s, at + 66 + 2 * i, name[i]);
    };
    const size_t root = cluster(4);
    s[root] = static_cast<char>(0x83), s[root + 1] = 4;
    for (int i = 0; i < 4; ++i) PutLe16(s, root + 2 + 2 * i, u"CARD"[i]);
    s[root + 32] = static_cast<char>(0x81);
    // The bitmap sits in cluster 2 and takes 25 bytes, one bit for each of the 200 clusters.
    PutLe32(s, root + 32 + 20, 2);
    PutLe64(s, root + 32 + 24, 25);
    set(root + 64, true, 0x20, 1, 10, 900, u"chained.jpg", 11);
    set(root + 160, false, 0x10, 3, 20, 512, u"Folder", 6);
    set(cluster(20), true, 0x20, 3, 30, 100, u"inner.txt", 9);
    s.replace(cluster(10), 10, std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
    return s;
}
