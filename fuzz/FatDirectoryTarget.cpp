// One directory cluster through the FAT or exFAT parser (the first byte picks which), the entry-set readers and
// the directory-sector test.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FatFuzzImages.h"
#include "FuzzSeeds.h"
#include "engine/fat/CFATDBR.h"
#include "engine/fat/FATDirSectorInfo.h"
#include "engine/fat/FATEntrySet.h"
#include "engine/fat/FATQuickTree.h"
#include "engine/fat/FATTable.h"
#include "engine/fat/FatLayout.h"
#include "engine/model/CFATFileProperties.h"
#include "engine/model/CFileNode.h"
#include "tests/support/MemoryDevice.h"

// Feeds fuzzed directory bytes first to the entry-set readers at each 32-byte slot, then as one
// buffer to the directory parser. The parser works against a fixed seed volume, so only the
// directory content varies, not the layout or the table around it. Mode 0 is a FAT directory, 1
// the same under a deleted parent, 2 an exFAT one. The seeds are cut from those same volumes:
// sector 20 is FAT12 cluster 5, sector 282 the exFAT root at cluster 4.
std::vector<std::string> VeltaFuzzSeeds() {
    const std::string fat = BuildFat12FuzzImage(), exfat = BuildExFatFuzzImage();
    return {std::string(1, '\0') + fat.substr(3 * 512, 14 * 512), std::string(1, '\1') + fat.substr(20 * 512, 512),
            std::string(1, '\2') + exfat.substr((280 + 2) * 512, 512)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0] % 3;
    const uint8_t* dir = data + 1;
    const uint32_t length = static_cast<uint32_t>(size - 1);
    for (uint32_t at = 0; at + 32 <= length; at += 32) {
        FATEntrySetFields f;
        ReadFATEntrySet(dir + at, length - at, f);
        ReadExFATEntrySet(dir + at, length - at, f);
        // Analyze takes no length, so a whole sector must remain: with 1,024 bytes it runs at
        // offsets 0 to 512.
        if (at + 512 <= length) FATDirSectorInfo().Analyze(dir + at);
    }
    // A volume around the cluster so run lists and header checks have sectors to read.
    static MemoryDevice fat12(BuildFat12FuzzImage()), exfat(BuildExFatFuzzImage());
    MemoryDevice& device = mode == 2 ? exfat : fat12;
    uint8_t boot[512];
    if (!device.ReadSectors(boot, 0, 1)) return 0;
    const velta::Result<FatLayout> layout = ReadFatLayout(CFATDBR(boot), 0);
    if (!layout) return 0;
    std::unique_ptr<CDoubleFATTable> table(CreateDoubleFatTable(&device, layout.value(), true, true));
    FATBuildContext context;
    InitFATBuildContext(&device, layout.value(), &context, nullptr, true, table.get());
    CFileSystemNode* root = CreateFATRootNode(&context, 0);
    context.rootNode = root;
    CFATFileProperties* parent = static_cast<CFATFileProperties*>(root->GetProperties());
    if (mode == 1) parent->SetStateFlags(kStateDeleted);
    FATDirectoryQueue queue;
    ParseFATDirectoryBuffer(queue, &context, dir, length, root, mode == 1, false);
    // The context was given the raw table pointer, so the tree is freed here, while the table's
    // owner is still in scope.
    FreeBuildTree(&context, root);
    return 0;
}
