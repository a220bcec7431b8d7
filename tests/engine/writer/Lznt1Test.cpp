// LZNT1 chunks: literals, back-references at both length/offset splits, stored chunks, and hostile bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/writer/Lznt1.h"

namespace {

// Takes numbers so that zero bytes and values above 0x7F go in as they are; a string built from a
// plain literal would stop at the first zero.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s += static_cast<char>(v);
    return s;
}

struct Lznt1Case {
    const char* name;
    std::string input;
    size_t capacity;
    std::string expectedPrefix;  // then zeros up to expectedLength
    size_t expectedLength;
    bool damaged;
};

class Lznt1Table : public ::testing::TestWithParam<Lznt1Case> {};

TEST_P(Lznt1Table, Decodes) {
    const Lznt1Case& c = GetParam();
    // Filled with 0xEE so that a place the decoder counts but never writes differs from the
    // expected zeros.
    std::vector<uint8_t> out(c.capacity, 0xEE);
    bool damaged = false;
    const size_t n = Lznt1DecodeUnit(reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size(), out.data(),
                                     out.size(), &damaged);
    ASSERT_EQ(n, c.expectedLength);
    EXPECT_EQ(damaged, c.damaged);
    std::string expected = c.expectedPrefix;
    expected.resize(c.expectedLength, '\0');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), n), expected);
}

// "abc" then a back-reference of offset 3 and length 6 at position 3 (4 offset bits, 12 length bits).
const std::string kBackRef = Bytes({0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x03, 0x20});

std::string LongBackRefChunk() {
    // 32 literals, then at position 32 (5 offset bits) a reference 32 back of length 10: 0b00001'00000000111.
    std::string data;
    for (int group = 0; group < 4; ++group) {
        data += '\0';
        for (int i = 0; i < 8; ++i) data += static_cast<char>('A' + group * 8 + i);
    }
    data += '\x01';
    // The token is 0xF807: its upper 5 bits are 31, for an offset of 32, and its lower 11 bits are
    // 7, for a length of 10. Split as 4 and 12 bits it would mean something else, so the wrong
    // split fails the case.
    data += Bytes({0x07, 0xF8});
    // A chunk header holds the whole chunk's length less 3. Here 39 data bytes and the 2 of the
    // header make 41, so the field is 38 and the header 0xB026.
    const size_t length = data.size() + 2;
    return Bytes({static_cast<int>((length - 3) & 0xFF), 0xB0 | static_cast<int>(((length - 3) >> 8) & 0x0F)}) + data;
}

std::string LongBackRefExpected() {
    std::string s;
    for (int i = 0; i < 32; ++i) s += static_cast<char>('A' + i);
    return s + s.substr(0, 10);
}

// A chunk fills 4096 places however little it decodes to, hence 4096 for "abc". Damage keeps that
// length too: in LengthPastData the header promises 4096 bytes and two follow, and the chunk reads
// as zeros. ReferenceBeforeStart asks for 8 bytes at position 0, gets 8 zeros, and decoding goes
// on to the "q". One lone byte is no header, so HeaderOnly gives nothing and is not damage.
INSTANTIATE_TEST_SUITE_P(
    Chunks, Lznt1Table,
    ::testing::Values(
        Lznt1Case{"Literals", Bytes({0x03, 0xB0, 0x00, 'a', 'b', 'c'}), 65536, "abc", 4096, false},
        Lznt1Case{"BackReference", kBackRef, 65536, "abcabcabc", 4096, false},
        Lznt1Case{"WiderOffsetField", LongBackRefChunk(), 4096, LongBackRefExpected(), 4096, false},
        Lznt1Case{"StoredChunk", Bytes({0xFF, 0x3F}) + std::string(4096, 'z'), 65536, std::string(4096, 'z'), 4096,
                  false},
        // The short first chunk keeps its 4096 places, so the second starts where it belongs.
        Lznt1Case{"ShortChunkPadded", Bytes({0x03, 0xB0, 0x00, 'a', 'b', 'c'}) + kBackRef, 65536,
                  "abc" + std::string(4093, '\0') + "abcabcabc", 8192, false},
        Lznt1Case{"ZeroHeaderEnds", kBackRef + Bytes({0, 0}) + kBackRef, 65536, "abcabcabc", 4096, false},
        Lznt1Case{"CapacityCaps", kBackRef, 5, "abcab", 5, false},
        Lznt1Case{"LengthPastData", Bytes({0xFF, 0xBF, 0x00, 'a'}), 65536, "", 4096, true},
        Lznt1Case{"ReferenceBeforeStart", Bytes({0x03, 0xB0, 0x01, 0x05, 0x00, 'q'}), 65536,
                  std::string(8, '\0') + "q", 4096, true},
        Lznt1Case{"TruncatedToken", Bytes({0x01, 0xB0, 0x01, 0x05}), 65536, "", 4096, true},
        Lznt1Case{"HeaderOnly", Bytes({0x03}), 65536, "", 0, false}),
    [](const ::testing::TestParamInfo<Lznt1Case>& info) { return std::string(info.param.name); });

}  // namespace
