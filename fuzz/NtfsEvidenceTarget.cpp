// FILE records as a deep scan finds them: each 1024 bytes of the input read as folder evidence (its index
// allocation), data evidence (its runs, the cluster size estimated from the raw record) and data-size evidence.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "NtfsRecordSeeds.h"
#include "engine/ntfs/FileRecordView.h"
#include "engine/ntfs/NTFSEvidence.h"
#include "tests/engine/ntfs/RecordBuilder.h"

namespace {

constexpr size_t kRecordBytes = 1024;
constexpr int kMaxRecords = 8;

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    using velta::test::RecordBuilder;
    std::vector<std::string> seeds = NtfsRecordSeeds();
    // A folder with its $I30 index allocation in two runs, and $Bitmap with the volume's cluster count in its size.
    RecordBuilder folder(1024, 3);
    folder.StandardInformation(0x10);
    folder.FileName(u"docs", 5, 1, 0, 0x10000000);
    folder.Resident(0x90, std::vector<uint8_t>(48, 0));
    folder.NonResident(0xA0, {0x11, 0x02, 0x40, 0x11, 0x02, 0x10, 0x00}, 0, 3, 4 * 4096);
    std::vector<uint8_t> r = folder.Finish();
    seeds.emplace_back(r.begin(), r.end());
    RecordBuilder bitmap;
    bitmap.StandardInformation(0x06);
    bitmap.FileName(u"$Bitmap", 5);
    bitmap.NonResident(0x80, {0x11, 0x01, 0x30, 0x00}, 0, 0, 4096);
    r = bitmap.Finish();
    seeds.emplace_back(r.begin(), r.end());
    seeds.push_back(seeds[seeds.size() - 2] + seeds.back());
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int i = 0; i < kMaxRecords && static_cast<size_t>(i) * kRecordBytes < size; ++i) {
        const size_t at = static_cast<size_t>(i) * kRecordBytes;
        const size_t length = std::min(kRecordBytes, size - at);
        const int64_t sector = 64 + 2 * i;
        // Every reader gets its own copy: the view fixes the record up in place.
        std::vector<uint8_t> record(kRecordBytes, 0);
        std::memcpy(record.data(), data + at, length);
        {
            std::vector<uint8_t> viewed(data + at, data + at + length);
            const FileRecordView view(viewed.data(), viewed.size(), true);
            NTFSFolderEvidence folder;
            if (folder.LoadFromFolderRecord(view, sector)) {
                for (int64_t vcn = 0; vcn < 8; ++vcn) folder.VcnToLcn(vcn);
            }
            std::unique_ptr<NTFSDataEvidence> evidence = NTFSDataEvidence::Create(view, sector);
            NTFSDataSizeEvidence dataSize;
            dataSize.LoadFromRecord(view, sector);
        }
        std::vector<uint8_t> raw = record;
        NTFSDataEvidence plain;
        plain.Fill(raw.data(), sector);
        raw = record;
        NTFSDataEvidence estimated;
        estimated.FillWithEstimate(raw.data(), sector);
    }
    return 0;
}
