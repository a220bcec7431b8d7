// The ".fhs" reader and matcher: the input's first bytes as a signature file in a folder of its own, the rest as
// the sector it is asked about.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "FuzzSeeds.h"
#include "raw/CustomFileAnalyser.h"

namespace {

// Inputs start with the length of their signature file in two bytes; longer files test the size limit.
constexpr size_t kLengthBytes = 2;
constexpr size_t kMaxScriptBytes = 1100;

const FuzzScratchFolder& Folder() {
    static const FuzzScratchFolder folder("fhs");
    return folder;
}

std::string Seed(const std::string& script, const std::string& sector) {
    const size_t n = script.size();
    return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)} + script + sector;
}

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    return {
        Seed("REMARK: sample\r\nFILEINFO: EXTNAME=\"ABC\"\r\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41,0x42", "ABCD"),
        Seed("FILEINFO: EXTNAME=\"LONGNAME\"\r\nFILESIGN: OFFSET=0x1F0 TYPE=CHAR VALUE=\"0123456789abcdef\"\r\n"
             "filesign: OFFSET=0X2 TYPE=char VALUE=\"A B\"", std::string(2, '\0') + "A B" + std::string(491, '\0') + "0123456789abcdef"),
        Seed("FILEINFO: EXTNAME = <Q>\r\nREMARK: x\r\nFILESIGN: OFFSET=0x00000010 TYPE=BYTE VALUE=0x041,0xFF", std::string(16, 'z') + "A\xFF"),
        Seed("FILEINFO: EXTNAME=\"ABC\"\nFILESIGN: OFFSET=0x0 TYPE=BYTE VALUE=0x41, 0x42\r\n", "AB"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kLengthBytes) return 0;
    const size_t wanted = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8;
    const size_t scriptBytes = std::min({wanted, kMaxScriptBytes, size - kLengthBytes});
    const std::string path = Folder().File("signature.fhs");
    if (!PutFuzzFile(path, data + kLengthBytes, scriptBytes)) return 0;
    std::array<uint8_t, 512> sector{};
    const size_t rest = size - kLengthBytes - scriptBytes;
    std::memcpy(sector.data(), data + kLengthBytes + scriptBytes, std::min(rest, sector.size()));

    CustomFileAnalyser analyser(-1, Folder().Path());
    // What loads keeps the format's limits.
    if (analyser.Signatures().Count() > 1) __builtin_trap();
    CRawFileInfo hit;
    if (analyser.Identify(SectorBytes(sector), hit)) {
        if (hit.typeCode < 1000 || hit.typeCode > 1999 || hit.size != 0) __builtin_trap();
    }
    return 0;
}
