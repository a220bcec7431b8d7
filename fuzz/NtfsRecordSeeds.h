// Seed FILE records for the NTFS fuzz targets: a file with two names, data runs and an attribute list.
#pragma once

#include <string>
#include <vector>

#include "tests/engine/ntfs/RecordBuilder.h"

inline std::vector<std::string> NtfsRecordSeeds() {
    using velta::test::RecordBuilder;
    std::vector<std::string> seeds;
    RecordBuilder file;
    file.StandardInformation(0x26);
    file.FileName(u"LONGNA~1.TXT", 5, 2);
    // The names give different parents, 5 for the short one and 70 for the long one, so the name a
    // reader prefers also decides the folder.
    file.FileName(u"long name.txt", 70, 1, 4096);
    // 0x21 means one length byte and two offset bytes: 0x10 clusters at 0x100. 0x01 has no offset,
    // so its 8 clusters are a hole. Together they make 24 clusters, hence last VCN 23.
    file.NonResident(0x80, {0x21, 0x10, 0x00, 0x01, 0x01, 0x08, 0x00}, 0, 23, 24 * 4096);
    file.Resident(0x20, {0x80, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                         0x30, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0});
    std::vector<uint8_t> r = file.Finish();
    seeds.emplace_back(r.begin(), r.end());
    RecordBuilder volume;
    volume.StandardInformation(0x06);
    volume.FileName(u"$Volume", 5);
    volume.Resident(0x60, {'L', 0, 'a', 0, 'b', 0});
    std::vector<uint8_t> folder(64, 0);
    // Offsets in the index header count from byte 16: the first entry is at 32, and the used size
    // 48 ends at 64, the end of the value.
    folder[16] = 16, folder[20] = 48;
    volume.Resident(0x90, folder);
    r = volume.Finish();
    seeds.emplace_back(r.begin(), r.end());
    return seeds;
}
