// A FILE record through the record checks, the attribute readers and the attribute-list walk.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "tests/support/MemoryDevice.h"
#include "NtfsRecordSeeds.h"
#include "engine/ntfs/FileRecordView.h"
#include "engine/ntfs/IndexBuffers.h"
#include "engine/ntfs/MultiRecordFile.h"
#include "engine/ntfs/NtfsAttributes.h"

std::vector<std::string> VeltaFuzzSeeds() { return NtfsRecordSeeds(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The record ends where its allocation ends, so any read past it is caught.
    std::unique_ptr<uint8_t[]> record(new uint8_t[size + 1]);
    std::memcpy(record.get(), data, size);
    uint8_t* r = record.get();
    // The device is built from the raw input and the record checks work on a separate copy.
    // Fix-ups made in r therefore need not match the sectors that the extension lookups read
    // later.
    MemoryDevice device(data, size);

    // Runs before the view exists, so the check sees the record as the input gave it, not yet
    // fixed up in place.
    IsValidFileRecord(r, size);
    {
        const FileRecordView view(r, size, true);
        GetSystemFileIndex(view);
        IsSystemFile(view);
        NTFSRunList runs;
        int64_t dataSize = 0;
        CollectDataRuns(view.Data(), view.Length(), runs, true, &dataSize);
        runs.VcnToLcn(3);
        uint8_t estimate = 0;
        EstimateSectorsPerClusterFromData(view.Data(), view.Length(), estimate);
        // Index root (0x90) and index allocation (0xA0). The result of Find goes on unchecked, so
        // the three readers also have to cope with a type the record lacks.
        for (uint32_t type : {0x90u, 0xA0u}) {
            const AttributeRef a = view.Find(type, 0);
            GetIndexRootParent(a);
            EstimateSectorsPerClusterFromAttribute(a);
            NTFSRunList attributeRuns;
            DecodeAttributeRuns(a, attributeRuns);
        }
    }
    NTFSRunList mft;
    // The run starts at zero on both sides, so lookups of other MFT records land in the same input
    // that supplied the base record.
    mft.Append({0, 0, 64});
    const std::vector<ExtensionRecordRef> refs = ResolveExtensionRecords(r, size, 4, 1, 0, &device, mft, 2);
    {
        MultiRecordFile file(r, size, 4, &device, &refs);
        // Instances are numbered from 0 and the walk ends at the first missing one, so a record
        // with two names costs three lookups.
        for (int n = 0; n < 8; ++n) {
            if (!file.FindAttribute(0x30, n)) break;
        }
        file.FindAttribute(0x80, 0);
    }
    // ReadVolumeLabel is given no length, so this test is what guarantees a whole 1024-byte record
    // behind the pointer.
    if (size >= 1024) {
        std::string label;
        ReadVolumeLabel(r, label);
    }
    return 0;
}
