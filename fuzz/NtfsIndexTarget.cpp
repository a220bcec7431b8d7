// An INDX buffer, and the same bytes as an RCRD log page, through their checks.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/ntfs/IndexBuffers.h"
#include "platform/ByteReader.h"

std::vector<std::string> VeltaFuzzSeeds() {
    std::string b(4096, '\0');
    velta::ByteWriter w(b.data(), b.size());
    // Little-endian, so the bytes in the buffer read "INDX".
    w.le32(0, 0x58444E49);
    w.le16(4, 40);
    // Nine words at offset 40: the update sequence number and one saved word for each of the eight
    // 512-byte sectors. They end at 58, before the first entry at 64.
    w.le16(6, 9);
    w.le32(24, 40);
    w.le32(28, 208);
    w.le32(32, 4056);
    // Two 96-byte entries, at 64 and 160, which puts the end entry at 256.
    for (size_t e = 64; e < 64 + 192; e += 96) {
        w.le16(e + 8, 96);
        w.le32(e + 16, 70);
        w.le64(e + 56, 4096);
        w.le64(e + 64, 100);
        w.u8(e + 80, 5);
    }
    w.le16(64 + 192 + 8, 16);
    // Flag 2 marks the last entry, the one without a file name.
    w.le16(64 + 192 + 12, 2);
    w.le16(40, 0x0303);
    // Each sector must end in the number stored at 40, or the buffer counts as torn. The words
    // written lie at 510, 1022 and so on up to 4094.
    for (int i = 0; i < 8; ++i) w.le16(i * 512 + 510, 0x0303);
    std::string rcrd(4096, '\0');
    std::memcpy(rcrd.data(), "RCRD", 4);
    rcrd[4] = 40, rcrd[6] = 9;
    return {b, rcrd};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size + 1]);
    std::memcpy(buffer.get(), data, size);
    HasIndxSignature(buffer.get(), size);
    CheckIndxEntries(buffer.get(), size);
    ValidateIndxBuffer(buffer.get(), size);
    GetIndxFirstParent(buffer.get(), size);
    CheckRcrdPage(buffer.get(), size);
    return 0;
}
