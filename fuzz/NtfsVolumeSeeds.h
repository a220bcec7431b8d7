// A small NTFS volume built record by record: the seed of the targets that read whole volumes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/ntfs/RecordBuilder.h"

namespace ntfs_seed {

constexpr size_t kSectors = 160;
constexpr int64_t kMftLcn = 16;      // one-sector clusters
constexpr int64_t kMirrorLcn = 120;
constexpr int kRecords = 32;
constexpr int64_t kSecondFragmentLcn = 80;  // where records 16.. lie when the $MFT is in two fragments

}  // namespace ntfs_seed

// A volume with $MFT, $Volume, a folder, a resident file in it, a deleted file, a sparse file, a compressed file and
// an encrypted one with its $EFS stream; fragmented puts the $MFT records from 16 on in a second run, so record
// lookups go through the run list. Data clusters: 0x70 deleted, 0x74/0x76 sparse, 0x78 the $MFT mirror, 0x7A compressed,
// 0x80 encrypted.
inline std::string BuildNtfsSeedVolume(bool fragmented) {
    using namespace ntfs_seed;
    using velta::ByteWriter;
    using velta::test::RecordBuilder;
    std::string image(kSectors * 512, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(image.data());
    ByteWriter boot(bytes, 512);
    boot.bytes(3, "NTFS    ", 8);
    boot.le16(11, 512);
    boot.u8(13, 1);
    boot.le64(40, kSectors - 1);
    boot.le64(48, kMftLcn);
    boot.le64(56, kMirrorLcn);
    boot.u8(64, 0xF6);
    boot.u8(510, 0x55);
    boot.u8(511, 0xAA);
    auto put = [&](int64_t sector, const std::vector<uint8_t>& r) { std::memcpy(bytes + sector * 512, r.data(), r.size()); };
    auto recordSector = [&](int record) {
        if (fragmented && record >= kRecords / 2) return kSecondFragmentLcn + 2 * (record - kRecords / 2);
        return kMftLcn + 2 * record;
    };

    RecordBuilder mft;
    mft.StandardInformation(0x06);
    mft.FileName(u"$MFT", 5);
    if (fragmented) {
        mft.NonResident(0x80, {0x11, kRecords, kMftLcn, 0x11, kRecords, kSecondFragmentLcn - kMftLcn, 0x00}, 0,
                        2 * kRecords - 1, kRecords * 1024);
    } else {
        mft.NonResident(0x80, {0x11, 2 * kRecords, kMftLcn, 0x00}, 0, 2 * kRecords - 1, kRecords * 1024);
    }
    const std::vector<uint8_t> record0 = mft.Finish();
    put(kMftLcn, record0);
    put(kMirrorLcn, record0);

    RecordBuilder volume;
    volume.StandardInformation(0x06);
    volume.FileName(u"$Volume", 5);
    volume.Resident(0x60, {'F', 0, 'u', 0, 'z', 0});
    put(recordSector(3), volume.Finish());

    RecordBuilder folder(1024, 3);
    folder.FileName(u"folder", 5, 1, 0, 0x10000000);
    put(recordSector(20), folder.Finish());
    RecordBuilder inside;
    inside.FileName(u"inside.txt", 20);
    inside.Resident(0x80, {'t', 'e', 'x', 't'});
    put(recordSector(21), inside.Finish());
    RecordBuilder deleted(1024, 0);
    deleted.FileName(u"gone.jpg", 5, 1, 600);
    deleted.NonResident(0x80, {0x11, 0x02, 0x70, 0x00}, 0, 1, 600);
    put(recordSector(22), deleted.Finish());
    bytes[0x70 * 512] = 0xFF, bytes[0x70 * 512 + 1] = 0xD8, bytes[0x70 * 512 + 2] = 0xFF, bytes[0x70 * 512 + 3] = 0xDB;
    // A file with a hole between its two runs, one whose runs are compression units of 16 clusters, and an
    // encrypted one with a resident $LOGGED_UTILITY_STREAM.
    RecordBuilder sparse;
    sparse.StandardInformation(0x220);
    sparse.FileName(u"sparse.bin", 5, 1, 3 * 512);
    sparse.NonResident(0x80, {0x11, 0x01, 0x74, 0x01, 0x01, 0x11, 0x01, 0x02, 0x00}, 0, 2, 3 * 512, 0x8000);
    put(recordSector(23), sparse.Finish());
    RecordBuilder compressed;
    compressed.StandardInformation(0x820);
    compressed.FileName(u"packed.txt", 5, 1, 20 * 512);
    const size_t packedAt = compressed.NonResident(0x80, {0x11, 0x04, 0x7A, 0x01, 0x0C, 0x00}, 0, 15, 20 * 512, 0x0001);
    std::vector<uint8_t> packed = compressed.Finish();
    packed[packedAt + 34] = 4;  // compression unit: 2^4 clusters
    put(recordSector(24), packed);
    bytes[0x7A * 512] = 0x0A, bytes[0x7A * 512 + 1] = 0xB0, bytes[0x7A * 512 + 2] = 'a', bytes[0x7A * 512 + 3] = 'b';
    RecordBuilder encrypted;
    encrypted.StandardInformation(0x4020);
    encrypted.FileName(u"secret.doc", 5, 1, 512);
    encrypted.NonResident(0x80, {0x21, 0x01, 0x80, 0x00, 0x00}, 0, 0, 512, 0x4000);
    std::vector<uint8_t> efs(64, 0);
    efs[0] = 64;
    encrypted.Resident(0x100, efs);
    put(recordSector(25), encrypted.Finish());
    return image;
}
