// A dynamic-disk private header and database region, parsed and linked into volumes without disks.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "storage/partition/LdmDatabase.h"
#include "tests/support/LdmImageWriter.h"

std::vector<std::string> VeltaFuzzSeeds() {
    velta::test::LdmLayout layout = velta::test::SampleLdmLayout();
    const std::string privhead = velta::test::EncodePrivateHeader(layout, 0);
    velta::test::LdmLayout fragmented = layout;
    fragmented.volumes[0].name = std::string(200, 'N');  // a volume record of three fragments
    return {privhead + velta::test::EncodeDatabase(layout), privhead + velta::test::EncodeDatabase(fragmented)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kLdmPrivateHeaderSize) return 0;
    LdmPrivateHeader header;
    DecodeLdmPrivateHeader(data, header);
    const LdmDatabase db = ParseLdmDatabase(data + kLdmPrivateHeaderSize, size - kLdmPrivateHeaderSize);
    const LdmDiskTable noDisks;
    for (const VblkVolume& volume : db.volumes) {
        if (!IsCompleteVolume(db, volume)) continue;
        CreateDynamicVolumeDevice(db, volume, header, noDisks);
    }
    return 0;
}
