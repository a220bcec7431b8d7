// The analysers' shared tools: end markers across windows, ZIP and RAR record sizes, gzip headers, CRC-32C.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/model/CScanSettings.h"
#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"
#include "support/MemoryDevice.h"

namespace {

// The text must fit the marker's array together with its closing zero, as strcpy does not check.
// The length leaves that zero out, so </HTML> counts 7.
EndMarker Marker(const char* text, uint64_t limit) {
    EndMarker m{};
    std::strcpy(m.text, text);
    m.length = static_cast<uint32_t>(std::strlen(text));
    m.limit = limit;
    return m;
}

// Counts from zero and is never reset, so the exact figure checked below holds for a single search
// run with the hook set.
int g_pumps = 0;

}  // namespace

TEST(FindEndMarker, FoundAcrossAWindowEdgeAndNotFoundByTheLimit) {
    RawWindowLease lease;
    ASSERT_TRUE(lease.Held());
    std::string data(3 * 1024 * 1024, 'x');
    const size_t at = 10 * 512 + kRawWindowBytes - 3;  // straddles the first window's end
    // Three bytes, </h, lie in the first window and TmL> in the next. The marker searched for is
    // in capitals, so finding this one also shows that case is ignored.
    data.replace(at, 7, "</hTmL>");
    MemoryDevice device(data);
    // The hit starts at sector 10, byte 5120, and its size is counted from there, not from the
    // start of the device.
    CRawFileInfo hit{10, 0, 38, 38, nullptr};
    SetPumpHook([] { ++g_pumps; });
    ASSERT_TRUE(FindEndMarker(hit, &device, Marker("</HTML>", 0x100000)));
    SetPumpHook(nullptr);
    EXPECT_EQ(hit.size, kRawWindowBytes - 3 + 7);
    // One pump for each sector the search enters, up to and including the one where the marker
    // begins.
    EXPECT_EQ(g_pumps, static_cast<int>((kRawWindowBytes - 3) / 512 + 1));

    MemoryDevice plain(std::string(3 * 1024 * 1024, 'x'));
    CRawFileInfo miss{0, 0, 38, 38, nullptr};
    ASSERT_TRUE(FindEndMarker(miss, &plain, Marker("</HTML>", 0x100000)));
    // Without a marker the call still succeeds and gives the limit plus one. The device is 3 MiB
    // long, so the limit stops this search and not the device's end.
    EXPECT_EQ(miss.size, 0x100001u);
    // A limit of 0 takes the largest carved size of the settings.
    const int64_t saved = GetScanSettings()->maxRawFileSize;
    GetScanSettings()->maxRawFileSize = 5000;
    CRawFileInfo bySettings{0, 0, 38, 38, nullptr};
    EXPECT_TRUE(FindEndMarker(bySettings, &plain, Marker("</HTML>", 0)));
    // Put back before the result is checked. The search above is under EXPECT, not ASSERT, so even
    // a failure there gets here and cannot leave 5000 in the settings other tests read.
    GetScanSettings()->maxRawFileSize = saved;
    EXPECT_EQ(bySettings.size, 5001u);
    // The end of the device before the limit ends the search there; unreadable sectors inside it read as zeros and
    // the search goes on over them.
    MemoryDevice small(std::string(4096, 'x'));
    CRawFileInfo cut{0, 0, 38, 38, nullptr};
    EXPECT_TRUE(FindEndMarker(cut, &small, Marker("</HTML>", 0x100000)));
    // No byte is added at the end of the device, unlike at the limit.
    EXPECT_EQ(cut.size, 4096u);
    MemoryDevice damaged(std::string(8192, 'x'));
    // The device has 16 sectors and the bad ones are 8 to 15, so the damage runs right up to its
    // end and must not shorten the size to 4096.
    damaged.AddBadSectors(8, 8);
    CRawFileInfo unread{0, 0, 38, 38, nullptr};
    EXPECT_TRUE(FindEndMarker(unread, &damaged, Marker("</HTML>", 0x100000)));
    EXPECT_EQ(unread.size, 8192u);
    // The marker begins at byte 8192, so the search has to cross the damage and then take a last
    // sector of only seven bytes.
    MemoryDevice markerPastDamage(std::string(8192, 'x') + "</HTML>");
    markerPastDamage.AddBadSectors(4, 2);
    CRawFileInfo past{0, 0, 38, 38, nullptr};
    EXPECT_TRUE(FindEndMarker(past, &markerPastDamage, Marker("</HTML>", 0x100000)));
    EXPECT_EQ(past.size, 8192u + 7);
}

namespace {

// Puts each value at its offset as four bytes, low byte first, and leaves the rest zero. One value
// can fill two u16 fields: {28, 0x00200010} gives 0x10 at 28 and 0x20 at 30. Where pairs overlap
// the later one wins, and bytes past size are dropped.
std::vector<uint8_t> Bytes(std::initializer_list<std::pair<size_t, uint32_t>> fields, size_t size = 64) {
    std::vector<uint8_t> b(size, 0);
    for (const auto& [at, v] : fields) {
        for (int i = 0; i < 4 && at + i < size; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    return b;
}

}  // namespace

TEST(ZipRecords, LengthsAndChecks) {
    uint64_t length = 0;
    // A central header counts its name, extra field and comment.
    auto central = Bytes({{0, 0x02014B50}, {28, 0x00200010}, {32, 9}});
    ASSERT_TRUE(GetZipRecordLength(central, length));
    EXPECT_EQ(length, 46u + 0x10 + 0x20 + 9);
    EXPECT_TRUE(IsZipRecord(central));
    auto local = Bytes({{0, 0x04034B50}, {8, 8}, {18, 1000}, {26, 0x00050007}});
    ASSERT_TRUE(GetZipRecordLength(local, length));
    EXPECT_EQ(length, 30u + 7 + 5 + 1000);
    EXPECT_TRUE(IsZipRecord(local));
    // With a data descriptor the header's sizes are not the entry's: a record, but not one the header measures.
    auto described = Bytes({{0, 0x04034B50}, {6, 8}, {8, 8}, {18, 1000}, {26, 0x00050007}});
    // The pair at 6 sets the flag for a data descriptor but also clears bytes 8 and 9, so the
    // method at 8 has to come after it in the list.
    EXPECT_TRUE(IsZipRecord(described));
    EXPECT_FALSE(GetZipRecordLength(described, length));
    // The signature alone does not make a record: a method of 11, or below a name length of 1041,
    // is enough to refuse it.
    auto badMethod = Bytes({{0, 0x04034B50}, {8, 11}});
    EXPECT_FALSE(IsZipRecord(badMethod));
    auto longName = Bytes({{0, 0x04034B50}, {26, 1041}});
    EXPECT_FALSE(IsZipRecord(longName));
    // The end record counts its comment.
    auto end = Bytes({{0, 0x06054B50}, {20, 50}});
    ASSERT_TRUE(GetZipRecordLength(end, length));
    EXPECT_EQ(length, 22u + 50);
    // The ZIP64 end record: 12 bytes and the size it states; its locator: 20 bytes.
    auto end64 = Bytes({{0, 0x06064B50}, {4, 44}});
    EXPECT_TRUE(IsZipRecord(end64));
    ASSERT_TRUE(GetZipRecordLength(end64, length));
    EXPECT_EQ(length, 12u + 44);
    // The two halves state a size of 2^64 - 8. Adding 12 would wrap to 4, so the record must get
    // no length.
    auto hugeEnd64 = Bytes({{0, 0x06064B50}, {4, 0xFFFFFFF8}, {8, 0xFFFFFFFF}});
    EXPECT_FALSE(GetZipRecordLength(hugeEnd64, length));
    auto locator = Bytes({{0, 0x07064B50}, {16, 1}});
    EXPECT_TRUE(IsZipRecord(locator));
    ASSERT_TRUE(GetZipRecordLength(locator, length));
    EXPECT_EQ(length, 20u);
    // This is the signature of a data descriptor, which neither call takes for a record.
    auto other = Bytes({{0, 0x08074B50}});
    EXPECT_FALSE(GetZipRecordLength(other, length));
    EXPECT_FALSE(IsZipRecord(other));
}

// A local header's sum is taken in 64 bits: sizes near 4 GiB never wrap round to a short record.
TEST(ZipRecords, LocalHeaderSumsAreBounded) {
    const uint64_t max = MaxRawFileBytes();
    // These bounds keep the table's casts exact: max - 30 - 12 cannot drop below zero, and the
    // compressed sizes made from it fit in 32 bits.
    ASSERT_GT(max, 30u + 7 + 5);
    ASSERT_LT(max, 0xFFFFFFFFull);
    struct Case {
        const char* what;
        uint32_t compressed;
        uint32_t nameAndExtra;  // u16 name length, then u16 extra length
        bool measured;
        uint64_t length;
    };
    // In the second case 0xFFFFFFF0 + 30 + 16 + 32 would come to 62 in 32 bits and pass for a tiny
    // record. The last two cases sit on either side of the limit: the largest length itself is
    // still measured, one byte more is not.
    const Case cases[] = {
        {"ZIP64 size marker", 0xFFFFFFFFu, 0x00140005, false, 0},
        {"sum that wraps in 32 bits", 0xFFFFFFF0u, 0x00200010, false, 0},
        {"sum one past the largest carved length", static_cast<uint32_t>(max - 30 - 12 + 1), 0x00050007, false, 0},
        {"sum at the largest carved length", static_cast<uint32_t>(max - 30 - 12), 0x00050007, true, max},
    };
    for (const Case& c : cases) {
        auto local = Bytes({{0, 0x04034B50}, {8, 8}, {18, c.compressed}, {26, c.nameAndExtra}});
        // The 7 is a mark: a refused header must leave the caller's length as it was.
        uint64_t length = 7;
        EXPECT_EQ(GetZipRecordLength(local, length), c.measured) << c.what;
        EXPECT_EQ(length, c.measured ? c.length : 7u) << c.what;
    }
}

// Validity and length are separate answers. An archive header of 9 bytes passes as valid but has
// no length, and length is compared only when hasLength is set.
struct RarCase {
    const char* what;
    std::vector<uint8_t> block;
    bool valid;
    bool hasLength;
    uint64_t length;
};

class RarBlocks : public ::testing::TestWithParam<RarCase> {};

TEST_P(RarBlocks, ValidityAndLength) {
    const RarCase& c = GetParam();
    EXPECT_EQ(IsRarBlockValid(c.block), c.valid) << c.what;
    uint32_t low = 0, high = 0;
    ASSERT_EQ(GetRarBlockLength(c.block, low, high), c.hasLength) << c.what;
    if (c.hasLength) {
        EXPECT_EQ((uint64_t{high} << 32) | low, c.length) << c.what;
    }
}

namespace {

// Builds at least 7 bytes so that the fixed header fields can be written, and only then cuts the
// block to size, which may be 6. The header CRC in bytes 0 and 1 stays zero unless WithCrc fills
// it in.
std::vector<uint8_t> Rar(uint8_t type, uint16_t flags, uint16_t headerSize, std::initializer_list<std::pair<size_t, uint32_t>> more = {},
                         size_t size = 64) {
    std::vector<uint8_t> b = Bytes(more, size < 7 ? 7 : size);
    b[2] = type;
    b[3] = static_cast<uint8_t>(flags), b[4] = static_cast<uint8_t>(flags >> 8);
    b[5] = static_cast<uint8_t>(headerSize), b[6] = static_cast<uint8_t>(headerSize >> 8);
    b.resize(size);
    return b;
}

// The block with its header CRC set, then cut to size bytes.
std::vector<uint8_t> WithCrc(std::vector<uint8_t> b, size_t size = 64) {
    // The block must still hold its whole header here, because the CRC covers it from byte 2 on.
    // Cutting comes last, so a 40-byte header cut to 39 keeps a CRC that was right for all 40.
    const size_t headerSize = b[5] | size_t{b[6]} << 8;
    const uLong crc = crc32(crc32(0, Z_NULL, 0), b.data() + 2, static_cast<uInt>(headerSize - 2));
    // The block stores only the low 16 bits of the CRC-32.
    b[0] = static_cast<uint8_t>(crc), b[1] = static_cast<uint8_t>(crc >> 8);
    b.resize(size);
    return b;
}

}  // namespace

// A file's length is its header size plus its packed size: 40 + 500 = 540. Flag 0x100 adds high
// halves at 32 and 36, so a 2 at 32 adds 2 << 32. Packed 901 above unpacked 900 is refused unless
// the header CRC is right, and then gives 941. A right CRC does not rescue host OS 5. Tests are
// named by index, since the descriptions hold spaces, so a case put in the middle renames those
// after it.
INSTANTIATE_TEST_SUITE_P(
    RawTools, RarBlocks,
    ::testing::Values(RarCase{"marker", Rar(0x72, 0, 7), false, false, 0},
                      RarCase{"archive", Rar(0x73, 0, 13), true, true, 13},
                      RarCase{"archive header too short", Rar(0x73, 0, 9), true, false, 0},
                      RarCase{"file", Rar(0x74, 0, 40, {{7, 500}, {11, 900}}), true, true, 540},
                      RarCase{"large file", Rar(0x74, 0x100, 40, {{7, 500}, {11, 900}, {32, 2}, {36, 3}}), true, true, 540 + (2ull << 32)},
                      RarCase{"file packed above unpacked", Rar(0x74, 0, 40, {{7, 901}, {11, 900}}), false, false, 0},
                      // Data that do not compress: the header CRC tells the block from stray bytes.
                      RarCase{"file packed above unpacked, its header CRC right",
                              WithCrc(Rar(0x74, 0, 40, {{7, 901}, {11, 900}})), true, true, 941},
                      RarCase{"large file packed above unpacked, its header CRC right",
                              WithCrc(Rar(0x74, 0x100, 48, {{7, 5}, {11, 9}, {32, 1}})), true, true, 53 + (1ull << 32)},
                      RarCase{"file packed above unpacked, its header past the bytes given",
                              WithCrc(Rar(0x74, 0, 40, {{7, 901}, {11, 900}}), 39), false, false, 0},
                      RarCase{"file host OS 5, its header CRC right",
                              WithCrc(Rar(0x74, 0, 40, {{7, 901}, {11, 900}, {15, 5}})), false, false, 0},
                      RarCase{"file host OS 5", Rar(0x74, 0, 40, {{7, 5}, {11, 9}, {15, 5}}), false, false, 0},
                      RarCase{"file cut short", Rar(0x74, 0, 40, {}, 12), false, false, 0},
                      RarCase{"comment", Rar(0x75, 0, 13, {{7, 20}}), true, true, 33},
                      RarCase{"old sub-block", Rar(0x77, 0, 20, {{7, 100}}), true, true, 120},
                      RarCase{"old sub-block byte 13 set", Rar(0x77, 0, 20, {{7, 100}, {13, 1}}), false, false, 0},
                      RarCase{"recovery", Rar(0x78, 0, 20, {{7, 100}}), true, true, 120},
                      RarCase{"signature", Rar(0x79, 0, 20), false, false, 0},
                      RarCase{"end of archive of 7 bytes", Rar(0x7B, 0x4000, 7, {}, 7), true, true, 7},
                      // The u32 after the flags is the archive's data CRC, not the size of anything.
                      RarCase{"end of archive with its data CRC", Rar(0x7B, 0x4002, 11, {{7, 0xFFFFFFF0u}}), true, true, 11},
                      RarCase{"header size below 7", Rar(0x76, 0, 6), true, false, 0},
                      RarCase{"fewer than 7 bytes", Rar(0x73, 0, 13, {}, 6), false, false, 0},
                      RarCase{"unknown type", Rar(0x80, 0, 13), false, false, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(GzipAndCrc, HeaderRulesAndVectors) {
    uint8_t header[10] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
    EXPECT_TRUE(IsGzipHeader(header));
    header[9] = 14;
    EXPECT_FALSE(IsGzipHeader(header));
    header[9] = 13;
    header[3] = 0x20;
    EXPECT_FALSE(IsGzipHeader(header));
    // 0x1F sets the five flag bits gzip defines, so the refusal below is down to method 9 and not
    // to the reserved bit 0x20 tried before.
    header[3] = 0x1F;
    header[2] = 9;
    EXPECT_FALSE(IsGzipHeader(header));
    // The sum starts at 0 and is not inverted at either end, which is why a single zero byte
    // leaves it 0. The usual CRC-32C of 123456789 is 0xE3069283, so a standard routine cannot
    // simply take this one's place.
    EXPECT_EQ(Crc32Update("abc", 3), 0x562F9CCDu);
    EXPECT_EQ(Crc32Update("\0", 1), 0u);
    EXPECT_EQ(Crc32Update("123456789", 9), 0x58E3FA20u);
    EXPECT_EQ(Crc32Update("", 0), 0u);
}
