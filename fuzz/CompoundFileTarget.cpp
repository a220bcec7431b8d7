// A compound document through the preview's probe: the header, the allocation table, the directory chain and the
// root's entry tree.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "tests/support/ByteBuilders.h"
#include "views/preview/CompoundFile.h"

namespace {

// A minimal document: the header, one allocation-table sector, one directory sector with the root and one stream.
std::string SmallDocument(const std::u16string& streamName) {
    std::string file(512 * 3, '\0');
    auto put32 = [&](size_t at, uint32_t v) { velta::test::PutLe32(file, at, v); };
    auto put16 = [&](size_t at, uint16_t v) { velta::test::PutLe16(file, at, v); };
    const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    file.replace(0, 8, signature, 8);
    put16(0x1A, 3);
    put16(0x1C, 0xFFFE);
    put16(0x1E, 9);
    put16(0x20, 6);
    put32(0x2C, 1);          // one allocation-table sector: sector 0
    put32(0x30, 1);          // the directory in sector 1
    put32(0x38, 4096);
    put32(0x3C, 0xFFFFFFFE);
    put32(0x44, 0xFFFFFFFE);
    put32(0x4C, 0);
    for (size_t i = 1; i < 109; ++i) put32(0x4C + 4 * i, 0xFFFFFFFF);
    const size_t fat = 512;
    put32(fat, 0xFFFFFFFD);
    put32(fat + 4, 0xFFFFFFFE);
    for (size_t i = 2; i < 128; ++i) put32(fat + 4 * i, 0xFFFFFFFF);
    const size_t dir = 1024;
    auto entry = [&](size_t at, const std::u16string& name, uint8_t type, uint32_t child) {
        for (size_t i = 0; i < name.size(); ++i) put16(at + 2 * i, name[i]);
        put16(at + 0x40, static_cast<uint16_t>(2 * (name.size() + 1)));
        file[at + 0x42] = static_cast<char>(type);
        put32(at + 0x44, 0xFFFFFFFF);
        put32(at + 0x48, 0xFFFFFFFF);
        put32(at + 0x4C, child);
    };
    entry(dir, u"Root Entry", 5, 1);
    entry(dir + 128, streamName, 2, 0xFFFFFFFF);
    return file;
}

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() { return {SmallDocument(u"WorkBook"), SmallDocument(u"WordDocument")}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto entries = velta::views::ReadCompoundRootEntries(data, size);
    if (entries) velta::views::HasRootStream(*entries, {"WordDocument", "Book", "WorkBook"});
    return 0;
}
