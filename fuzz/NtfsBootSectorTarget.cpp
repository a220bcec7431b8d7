// An NTFS boot sector through the checks and getters the volume readers use.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/ntfs/CNTFSDBR.h"

// Runs one sector through the signature test and, once Assign accepts it, the getters.
std::vector<std::string> VeltaFuzzSeeds() {
    std::string s(512, '\0');
    std::memcpy(&s[3], "NTFS    ", 8);
    // Gives 512-byte sectors, 8 sectors per cluster and the MFT at cluster 4; 0xF6 is -10 as a
    // signed byte, meaning file records of 2^10 = 1,024 bytes.
    s[11] = 0, s[12] = 2, s[13] = 8, s[64] = static_cast<char>(0xF6), s[48] = 4;
    s[510] = 0x55, s[511] = static_cast<char>(0xAA);
    return {s};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t sector[512] = {};
    // Short input is padded with zeros, longer input cut.
    std::memcpy(sector, data, size < 512 ? size : 512);
    CNTFSDBR::HasNTFSSignature(sector);
    CNTFSDBR dbr;
    if (dbr.Assign(sector)) {
        // The volatile sink keeps the getter calls from being optimized away.
        volatile uint64_t sink = dbr.GetFileRecordSize() + dbr.GetTotalSectors() + dbr.GetSerialNumber() +
                                 static_cast<uint64_t>(dbr.GetMftLcn() ^ dbr.GetMftMirrLcn()) + dbr.HasUsableFileRecordSize();
        (void)sink;
    }
    return 0;
}
