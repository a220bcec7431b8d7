// Dynamic volumes from generated dynamic-disk databases: listing, member mapping, XOR rebuild and damaged records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>

#include "platform/DiskBackend.h"
#include "platform/Log.h"
#include "storage/enumeration/CCollectAllBasicPartitionandDynamicVolume.h"
#include "storage/util/ListHelpers.h"
#include "storage/device/CDiskDevice.h"
#include "storage/dynamic/CMirrorVolumeDevice.h"
#include "storage/dynamic/CRaid5VolumeDevice.h"
#include "storage/dynamic/CSimpleVolumeDevice.h"
#include "storage/dynamic/CSpannedVolumeDevice.h"
#include "storage/dynamic/CStripedVolumeDevice.h"
#include "storage/partition/LdmDatabase.h"
#include "support/LdmImageWriter.h"
#include "support/MemoryDevice.h"
#include "support/MemoryDiskDevice.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"

using namespace velta::test;

void PrintTo(const SectorRun& run, std::ostream* os) { *os << "{" << run.firstSector << ", " << run.sectorCount << "}"; }

namespace {

constexpr uint64_t kLogicalStart = 63;

uint64_t StampOf(const uint8_t* sector) {
    uint64_t v;
    std::memcpy(&v, sector, 8);
    return v;
}

// Three dynamic disks whose every sector is stamped with its own number (then the database written over them). Disk 1
// keeps its private header only in sector 6, disk 2 only in its last sector.
class DynamicDisks : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = ScratchDir("dynamic");
        m_layout = SampleLdmLayout();
        for (size_t d = 0; d < 3; ++d) {
            const std::string path = m_dir + "/d" + std::to_string(d) + ".img";
            WriteFileBytes(path, MemoryDevice::Stamped(m_layout.totalSectors).Contents());
            WriteLdmDisk(path, m_layout, d, d != 2, d != 1);
        }
    }
    void TearDown() override {
        for (CDiskDevice* d : m_disks) delete d;
        velta::SetDiskBackend(nullptr);
    }

    std::vector<DynamicVolumeRecord> Build(const std::string& images) {
        velta::SetDiskBackend(std::make_unique<velta::ImageDiskBackend>(images));
        for (int n = 0; n < 3; ++n) {
            auto* disk = new CDiskDevice(n);
            disk->GetTotalSectors();
            if (disk->IsOpen()) m_disks.push_back(disk);
            else delete disk;
        }
        std::vector<CDiskDevice*> scratch;
        std::vector<DynamicVolumeRecord> records;
        BuildDynamicVolumeDevices(m_disks, scratch, records);
        return records;
    }
    std::string Images() const { return m_dir + "/d0.img:" + m_dir + "/d1.img:" + m_dir + "/d2.img"; }

    std::string m_dir;
    LdmLayout m_layout;
    std::vector<CDiskDevice*> m_disks;
};

const DynamicVolumeRecord* ByType(const std::vector<DynamicVolumeRecord>& records, const char* type) {
    for (const auto& r : records) {
        if (std::strcmp(r.volumeTypeName, type) == 0) return &r;
    }
    return nullptr;
}

}  // namespace

TEST_F(DynamicDisks, EachVolumeIsListedOnceWithItsSize) {
    const std::vector<DynamicVolumeRecord> records = Build(Images());
    ASSERT_EQ(records.size(), 5u);
    const std::pair<const char*, uint64_t> expected[] = {
        {"SIMPLE", 500}, {"SPANNED", 500}, {"STRIPPED", 512}, {"MIRROR", 100}, {"RAID5", 2000}};
    for (const auto& [type, size] : expected) {
        const DynamicVolumeRecord* r = ByType(records, type);
        ASSERT_NE(r, nullptr) << type;
        EXPECT_EQ(r->totalSectors, size) << type;
        EXPECT_EQ(r->fileSystemType, kFsUnknown) << type;  // stamped sectors hold no file system
    }
}

TEST_F(DynamicDisks, MembersMapVolumeSectorsToDiskSectors) {
    const std::vector<DynamicVolumeRecord> records = Build(Images());
    std::vector<uint8_t> buffer(512 * kSectorSize);
    // RAID-5 over 3 members starting at 1156, 556 and 0: units 0, 1 of row 0 on members 0, 1; row 1 on 2, 0.
    IDynamicDevice* raid = ByType(records, "RAID5")->device.get();
    ASSERT_TRUE(raid->ReadSectors(buffer.data(), 0, 512));
    const uint64_t memberStart[] = {1156 + kLogicalStart, 556 + kLogicalStart, 0 + kLogicalStart};
    const std::pair<int, uint64_t> units[] = {{0, 0}, {1, 0}, {2, 128}, {0, 128}};
    for (size_t u = 0; u < 4; ++u) {
        for (uint64_t i = 0; i < 128; i += 31) {
            EXPECT_EQ(StampOf(&buffer[(u * 128 + i) * kSectorSize]), memberStart[units[u].first] + units[u].second + i) << u << " " << i;
        }
    }
    // Striped over members at 800 and 200: sector 130 is member 1 at 2, sector 300 member 0 at 128 + 44.
    IDynamicDevice* striped = ByType(records, "STRIPPED")->device.get();
    ASSERT_TRUE(striped->ReadSectors(buffer.data(), 130, 1));
    EXPECT_EQ(StampOf(buffer.data()), 200 + kLogicalStart + 2);
    ASSERT_TRUE(striped->ReadSectors(buffer.data(), 300, 1));
    EXPECT_EQ(StampOf(buffer.data()), 800 + kLogicalStart + 172);
    // Spanned: 10 sectors from 4 before the end give 4 sectors of member 2, then zeros.
    IDynamicDevice* spanned = ByType(records, "SPANNED")->device.get();
    ASSERT_TRUE(spanned->ReadSectors(buffer.data(), 496, 10));
    EXPECT_EQ(StampOf(&buffer[3 * kSectorSize]), 0 + kLogicalStart + 199);
    for (size_t i = 4 * kSectorSize; i < 10 * kSectorSize; ++i) ASSERT_EQ(buffer[i], 0) << i;
    EXPECT_FALSE(spanned->ReadSectors(buffer.data(), 501, 1));
}

TEST_F(DynamicDisks, Raid5RebuildsAMissingMemberByXor) {
    const std::vector<DynamicVolumeRecord> records = Build(m_dir + "/d0.img:" + m_dir + "/missing.img:" + m_dir + "/d2.img");
    const DynamicVolumeRecord* raid = ByType(records, "RAID5");
    ASSERT_NE(raid, nullptr);
    std::vector<uint8_t> buffer(128 * kSectorSize);
    ASSERT_TRUE(raid->device->ReadSectors(buffer.data(), 128, 128));
    for (uint64_t i = 0; i < 128; ++i) {
        EXPECT_EQ(StampOf(&buffer[i * kSectorSize]), (1156 + kLogicalStart + i) ^ (kLogicalStart + i)) << i;
    }
    // Members on the missing disk leave the simple volume on disk 0 whole, and drop nothing from the list.
    EXPECT_NE(ByType(records, "SIMPLE"), nullptr);
}

TEST_F(DynamicDisks, SameMembersMeanTheSameVolumeOnlyForTheSameType) {
    const std::vector<DynamicVolumeRecord> records = Build(Images());
    const DynamicVolumeRecord* raid = ByType(records, "RAID5");
    std::vector<const DynamicMember*> members;
    raid->device->GetMembers(members);
    std::vector<DynamicMember> copy;
    for (const DynamicMember* m : members) copy.push_back(*m);
    DynamicVolumeInfo info;
    info.sizeSectors = 2000;
    auto again = CRaid5VolumeDevice::Create(info, copy);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->IsSameVolume(raid->device.get()));
    EXPECT_FALSE(ByType(records, "STRIPPED")->device->IsSameVolume(raid->device.get()));
}

TEST_F(DynamicDisks, MirrorTakesEachSectorFromAPlexThatReadsIt) {
    Build(Images());
    ASSERT_EQ(m_disks.size(), 3u);
    DynamicVolumeInfo info;
    info.sizeSectors = 100;
    // The first plex holds 70 sectors, the second 90: 0-69 come from the first, 70-89 from the second, and 90-99,
    // which neither holds, read as zero and are named.
    DynamicMember first, second;
    first.disk = m_disks[0];
    first.startSector = 1000;
    first.sectorCount = 70;
    second.disk = m_disks[1];
    second.startSector = 3000;
    second.sectorCount = 90;
    auto mirror = CMirrorVolumeDevice::Create(info, CSimpleVolumeDevice::Create(info, {first}, kDynamicMirror),
                                              CSimpleVolumeDevice::Create(info, {second}, kDynamicMirror));
    ASSERT_TRUE(mirror);
    std::vector<uint8_t> buffer(101 * kSectorSize, 0xEE);
    std::vector<SectorRun> unreadable;
    EXPECT_FALSE(mirror->ReadSectorsNotingUnreadable(buffer.data(), 0, 100, unreadable));
    EXPECT_EQ(unreadable, (std::vector<SectorRun>{{90, 10}}));
    EXPECT_EQ(StampOf(&buffer[0]), 1000u);
    EXPECT_EQ(StampOf(&buffer[69 * kSectorSize]), 1069u);
    EXPECT_EQ(StampOf(&buffer[70 * kSectorSize]), 3070u);
    EXPECT_EQ(StampOf(&buffer[89 * kSectorSize]), 3089u);
    for (size_t i = 90 * kSectorSize; i < 100 * kSectorSize; ++i) ASSERT_EQ(buffer[i], 0) << i;
    EXPECT_FALSE(mirror->ReadSectors(buffer.data(), 0, 101));
}

TEST(DynamicDatabase, FragmentedRecordsAreJoinedOrDropped) {
    LdmLayout layout = SampleLdmLayout();
    layout.volumes.resize(1);
    layout.volumes[0].name = std::string(200, 'N');  // a record of three fragments
    const std::string whole = EncodeDatabase(layout);
    const LdmDatabase db = ParseLdmDatabase(reinterpret_cast<const uint8_t*>(whole.data()), whole.size());
    ASSERT_EQ(db.volumes.size(), 1u);
    EXPECT_EQ(std::string(db.volumes[0].name), std::string(127, 'N'));  // cut to its field
    EXPECT_EQ(db.volumes[0].size, 500u);
    const std::string missing = EncodeDatabase(layout, 2);
    EXPECT_TRUE(ParseLdmDatabase(reinterpret_cast<const uint8_t*>(missing.data()), missing.size()).volumes.empty());
}

TEST(DynamicDatabase, HeaderAndDatabaseReadsTellAReadFailureFromNoDatabase) {
    const LdmLayout layout = SampleLdmLayout();
    MemoryDevice disk(layout.totalSectors);
    EXPECT_EQ(ReadLdmPrivateHeader(&disk).error(), velta::ParseError::BadSignature);
    disk.Put(6, EncodePrivateHeader(layout, 0));
    const velta::Result<LdmPrivateHeader> header = ReadLdmPrivateHeader(&disk);
    ASSERT_TRUE(header.ok());
    EXPECT_EQ(header->configStart, layout.configStart);
    const velta::Result<std::vector<uint8_t>> database = ReadLdmDatabase(&disk, header.value());
    ASSERT_TRUE(database.ok());
    EXPECT_EQ(database->size(), (layout.totalSectors - layout.configStart - 2) * kSectorSize);

    // The last sector cannot be read and sector 6 holds no header: the header may be the unread one.
    MemoryDevice unreadable(layout.totalSectors);
    unreadable.AddBadSectors(layout.totalSectors - 1, 1);
    EXPECT_EQ(ReadLdmPrivateHeader(&unreadable).error(), velta::ParseError::ReadFailure);

    LdmPrivateHeader h = header.value();
    disk.AddBadSectors(layout.configStart + 10, 1);
    EXPECT_EQ(ReadLdmDatabase(&disk, h).error(), velta::ParseError::ReadFailure);
    for (const uint64_t past : {layout.totalSectors - 2, layout.totalSectors + 5}) {
        h.configStart = past;
        EXPECT_EQ(ReadLdmDatabase(&disk, h).error(), velta::ParseError::BadGeometry) << past;
    }
}

TEST(DynamicDatabase, MembersAreOrderedByOffsetThenIndex) {
    LdmLayout layout = SampleLdmLayout();
    layout.volumes = {{10, "V", 3, 1, 3000, 0x07}};
    layout.components = {{20, 10, 2, 3}};
    // Listed 0, 1, 2, so the chain meets them as 2, 1, 0.
    layout.partitions = {{30, 20, 1, 0, 0, 1000, 0}, {31, 20, 2, 0, 1000, 1000, 1}, {32, 20, 3, 0, 2000, 1000, 2}};
    const std::string bytes = EncodeDatabase(layout);
    const LdmDatabase db = ParseLdmDatabase(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(db.components.size(), 1u);
    ASSERT_TRUE(IsCompleteVolume(db, db.volumes[0]));
    const std::vector<DynamicMember> members = BuildMembers(db, db.components[0], {});
    ASSERT_EQ(members.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(members[static_cast<size_t>(i)].partIndex, i);
        EXPECT_EQ(members[static_cast<size_t>(i)].disk, nullptr);
    }
}

TEST(DynamicDevices, CreationRulesNeedEnoughMembersWithDisks) {
    DynamicVolumeInfo info;
    info.sizeSectors = 100;
    CDiskDevice* fake = reinterpret_cast<CDiskDevice*>(&info);  // never read: creation only counts disks
    DynamicMember withDisk;
    withDisk.disk = fake;
    DynamicMember without;
    // A RAID-5 of one member would divide by zero when read.
    EXPECT_FALSE(CRaid5VolumeDevice::Create(info, {withDisk}));
    EXPECT_TRUE(CRaid5VolumeDevice::Create(info, {withDisk, without}));
    EXPECT_FALSE(CRaid5VolumeDevice::Create(info, {withDisk, without, without}));
    EXPECT_FALSE(CSimpleVolumeDevice::Create(info, {withDisk, withDisk}));
    EXPECT_FALSE(CMirrorVolumeDevice::Create(info, nullptr, nullptr));
}

TEST_F(DynamicDisks, DeviceListHasLetteredDynamicEntriesAndLogsItsTables) {
    velta::SetDiskBackend(std::make_unique<velta::ImageDiskBackend>(Images()));
    velta::SetLogToStderr(true);
    testing::internal::CaptureStderr();
    DiskList disks;
    CollectPhysicalDisks(disks);
    DeviceList volumes;
    CCollectAllBasicPartitionandDynamicVolume().CollectAllBasicPartitionandDynamicVolume(volumes, disks);
    const std::string log = testing::internal::GetCapturedStderr();
    velta::SetLogToStderr(false);
    ASSERT_EQ(volumes.size(), 5u);
    const char letters[] = {'C', 'D', 'E', 'F', 'G'};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(volumes[i]->driveLetter, letters[i]);
        EXPECT_EQ(volumes[i]->dynamic, 1u);
        EXPECT_EQ(volumes[i]->usb, 0u);
    }
    // Letters follow each volume's first member: the mirror's first plex is the component met first in its chain
    // (listed last), on disk 1, so it comes after every volume that starts on disk 0.
    const DeviceListItem* raid = volumes[3];
    EXPECT_EQ(volumes[4]->extents[0].disk->GetDiskNumber(), 1);
    ASSERT_EQ(CountMemberExtents(*raid), 3u);
    EXPECT_EQ(raid->extents[0].startSector, 1156 + kLogicalStart);
    EXPECT_EQ(raid->extents[2].sectorCount, 1000u);
    EXPECT_STREQ(raid->description, "d0.img\nd1.img\nd2.img");
    EXPECT_TRUE(VolumesOverlap(*raid, *raid));
    EXPECT_FALSE(VolumesOverlap(*volumes[0], *raid));
    EXPECT_EQ(FindVolumeByDriveLetter(volumes, 'E'), volumes[2]);
    for (const char* banner : {"begin collect basic volume", "end collect basic volume", "begin collect dynamic volume",
                               "end collect dynamic volume", "Disk    TotalSectors       Cylinders    Heads    Sectors/Track     DIskInfo"}) {
        EXPECT_NE(log.find(banner), std::string::npos) << banner;
    }
}

namespace {

// Three member disks of stamped sectors with members of 512 sectors at 100 on disk 0, 1100 on disk 1 and 2100 on
// disk 2. The third member holds the XOR of the first two, so that any one of the three is the XOR of the others,
// as in a RAID-5 whichever member holds a row's parity. Disk 1 holds a copy of the first member at 1700: the mirror's
// second plex.
constexpr uint64_t kMemberSectors = 512;
constexpr uint64_t kMemberStart[] = {100, 1100, 2100};
constexpr uint64_t kMirrorCopyStart = 1700;

enum class VolumeKind { kSpanned, kStriped, kMirror, kRaid5 };

struct MemberDisks {
    MemberDisks() {
        for (int d = 0; d < 3; ++d) devices.push_back(std::make_unique<MemoryDevice>(MemoryDevice::Stamped(3000)));
        for (uint64_t s = 0; s < kMemberSectors; ++s) {
            const uint8_t* a = devices[0]->Sector(kMemberStart[0] + s);
            const uint8_t* b = devices[1]->Sector(kMemberStart[1] + s);
            uint8_t* parity = devices[2]->Sector(kMemberStart[2] + s);
            for (size_t i = 0; i < kSectorSize; ++i) parity[i] = a[i] ^ b[i];
            std::memcpy(devices[1]->Sector(kMirrorCopyStart + s), a, kSectorSize);
        }
        for (auto& d : devices) {
            d->KeepUnreadableRecord();
            disks.push_back(std::make_unique<MemoryDiskDevice>(*d));
        }
    }

    DynamicMember Member(size_t disk, uint64_t start, uint64_t volumeOffset) const {
        DynamicMember m;
        m.disk = notFound[disk] ? nullptr : disks[disk].get();
        m.startSector = start;
        m.volumeOffset = volumeOffset;
        m.sectorCount = kMemberSectors;
        return m;
    }

    std::unique_ptr<IDynamicDevice> Volume(VolumeKind kind) const {
        DynamicVolumeInfo info;
        switch (kind) {
        case VolumeKind::kSpanned:
            info.sizeSectors = 3 * kMemberSectors;
            return CSpannedVolumeDevice::Create(info, {Member(0, kMemberStart[0], 0), Member(1, kMemberStart[1], 512),
                                                       Member(2, kMemberStart[2], 1024)});
        case VolumeKind::kStriped:
            info.sizeSectors = 3 * kMemberSectors;
            return CStripedVolumeDevice::Create(info, {Member(0, kMemberStart[0], 0), Member(1, kMemberStart[1], 0),
                                                       Member(2, kMemberStart[2], 0)});
        case VolumeKind::kRaid5:
            info.sizeSectors = 2 * kMemberSectors;
            return CRaid5VolumeDevice::Create(info, {Member(0, kMemberStart[0], 0), Member(1, kMemberStart[1], 0),
                                                     Member(2, kMemberStart[2], 0)});
        case VolumeKind::kMirror:
            info.sizeSectors = kMemberSectors;
            return CMirrorVolumeDevice::Create(
                info, CSimpleVolumeDevice::Create(info, {Member(0, kMemberStart[0], 0)}, kDynamicMirror),
                CSimpleVolumeDevice::Create(info, {Member(1, kMirrorCopyStart, 0)}, kDynamicMirror));
        }
        return nullptr;
    }

    uint64_t ReadCalls() const {
        uint64_t n = 0;
        for (const auto& d : devices) n += d->readCalls;
        return n;
    }

    std::vector<std::unique_ptr<MemoryDevice>> devices;
    std::vector<std::unique_ptr<MemoryDiskDevice>> disks;
    bool notFound[3] = {};
};

constexpr uint64_t kDiskNotFound = UINT64_MAX;

// Sectors of one disk that fail; with count 0, the disk is gone for every read that reaches first, or is not found
// at all when first is kDiskNotFound.
struct MemberDamage {
    size_t disk;
    uint64_t first;
    uint64_t count;
};

struct FailingMemberCase {
    const char* name;
    VolumeKind kind;
    std::vector<MemberDamage> damage;
    std::vector<SectorRun> unreadable;  // of one read of the whole volume, in volume sectors
    std::optional<uint64_t> goneAt;
};

class FailingMember : public ::testing::TestWithParam<FailingMemberCase> {};

}  // namespace

TEST_P(FailingMember, AReadOfTheWholeVolumeNamesWhatNoMemberGave) {
    const FailingMemberCase& c = GetParam();
    MemberDisks clean, damaged;
    for (const MemberDamage& d : c.damage) {
        if (d.first == kDiskNotFound) {
            damaged.notFound[d.disk] = true;
        } else if (d.count == 0) {
            damaged.devices[d.disk]->GoneFrom(d.first);
        } else {
            damaged.devices[d.disk]->AddBadSectors(d.first, d.count);
        }
    }
    const std::unique_ptr<IDynamicDevice> reference = clean.Volume(c.kind);
    const std::unique_ptr<IDynamicDevice> volume = damaged.Volume(c.kind);
    ASSERT_TRUE(reference && volume);
    const uint64_t size = volume->GetTotalSectors();
    std::vector<uint8_t> expected(size * kSectorSize), got(size * kSectorSize, 0xEE);
    std::vector<SectorRun> unreadable;
    ASSERT_TRUE(reference->ReadSectorsNotingUnreadable(expected.data(), 0, size, unreadable));
    ASSERT_TRUE(unreadable.empty());

    EXPECT_EQ(volume->ReadSectorsNotingUnreadable(got.data(), 0, size, unreadable), c.unreadable.empty());
    EXPECT_EQ(unreadable, c.unreadable);
    EXPECT_EQ(volume->GoneAtSector(), c.goneAt);
    // The named sectors are zeros; every other one holds what the undamaged volume holds there.
    for (const SectorRun& run : c.unreadable) {
        std::fill_n(&expected[run.firstSector * kSectorSize], run.sectorCount * kSectorSize, 0);
    }
    for (uint64_t s = 0; s < size; ++s) {
        ASSERT_EQ(std::memcmp(&got[s * kSectorSize], &expected[s * kSectorSize], kSectorSize), 0) << "volume sector " << s;
    }

    if (c.goneAt) {
        const uint64_t calls = damaged.ReadCalls();
        EXPECT_FALSE(volume->ReadSectorsNotingUnreadable(got.data(), 0, 1, unreadable));
        EXPECT_EQ(unreadable, (std::vector<SectorRun>{{0, 1}}));
        EXPECT_EQ(damaged.ReadCalls(), calls) << "a volume that is gone asks no member";
    }
}

TEST(HealthyMembers, AReadOfTheWholeVolumeAsksOneMemberForEachUnit) {
    // Spanned: one read a member; striped and RAID-5: one a stripe unit of 128 sectors; mirror: one a chunk of 63.
    const std::pair<VolumeKind, uint64_t> kinds[] = {
        {VolumeKind::kSpanned, 3}, {VolumeKind::kStriped, 12}, {VolumeKind::kRaid5, 8}, {VolumeKind::kMirror, 9}};
    for (const auto& [kind, reads] : kinds) {
        MemberDisks disks;
        const std::unique_ptr<IDynamicDevice> volume = disks.Volume(kind);
        ASSERT_TRUE(volume);
        std::vector<uint8_t> buffer(volume->GetTotalSectors() * kSectorSize);
        std::vector<SectorRun> unreadable;
        EXPECT_TRUE(volume->ReadSectorsNotingUnreadable(buffer.data(), 0, volume->GetTotalSectors(), unreadable));
        EXPECT_EQ(disks.ReadCalls(), reads) << static_cast<int>(kind);
    }
}

// Member sector 5 of disk 1 lies in volume sector 517 of the spanned volume and in 128 + 5 of the striped one (its
// second stripe unit); member sector 131 of disk 2 in the striped volume's sixth unit, 5 × 128 + 3. In the RAID-5,
// volume sector 5 lies on member 0 and 133 on member 1, both in the row whose parity is on member 2.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FailingMember,
    ::testing::Values(
        FailingMemberCase{"SpannedNamesEachMembersBadSectors", VolumeKind::kSpanned, {{0, 105, 1}, {1, 1105, 2}},
                          {{5, 1}, {517, 2}}, std::nullopt},
        FailingMemberCase{"SpannedIsGoneWithAMember", VolumeKind::kSpanned, {{1, 0, 0}}, {{512, 1024}}, 512},
        FailingMemberCase{"StripedNamesBadSectorsWhereTheirUnitsLie", VolumeKind::kStriped, {{1, 1105, 2}, {2, 2231, 1}},
                          {{133, 2}, {643, 1}}, std::nullopt},
        FailingMemberCase{"StripedIsGoneWithAMember", VolumeKind::kStriped, {{1, 0, 0}}, {{128, 1408}}, 128},
        FailingMemberCase{"MirrorTakesBadSectorsFromTheOtherPlex", VolumeKind::kMirror, {{0, 105, 2}}, {}, std::nullopt},
        FailingMemberCase{"MirrorNamesOnlySectorsNeitherPlexGives", VolumeKind::kMirror, {{0, 105, 2}, {1, 1706, 2}},
                          {{6, 1}}, std::nullopt},
        FailingMemberCase{"MirrorReadsOnWithOnePlexGone", VolumeKind::kMirror, {{0, 0, 0}}, {}, std::nullopt},
        FailingMemberCase{"MirrorIsGoneWithBothPlexes", VolumeKind::kMirror, {{0, 0, 0}, {1, 0, 0}}, {{0, 512}}, 0},
        FailingMemberCase{"Raid5RebuildsABadSectorFromTheOthers", VolumeKind::kRaid5, {{1, 1105, 2}}, {}, std::nullopt},
        FailingMemberCase{"Raid5NamesSectorsTwoMembersLose", VolumeKind::kRaid5, {{0, 105, 2}, {1, 1105, 2}},
                          {{5, 2}, {133, 2}}, std::nullopt},
        FailingMemberCase{"Raid5ReadsOnWithOneMemberGone", VolumeKind::kRaid5, {{1, 0, 0}}, {}, std::nullopt},
        FailingMemberCase{"Raid5NamesWhatItCannotRebuildWithOneMemberGone", VolumeKind::kRaid5, {{1, 0, 0}, {2, 2105, 1}},
                          {{133, 1}}, std::nullopt},
        FailingMemberCase{"Raid5IsGoneWithTwoMembers", VolumeKind::kRaid5, {{0, 0, 0}, {1, 0, 0}}, {{0, 1024}}, 0},
        // With member 2's disk not found, sector 5 cannot be rebuilt once member 1 is gone; the rest of the unit
        // read from member 0 is kept.
        FailingMemberCase{"Raid5IsGoneWithAMemberGoneAndOneMissing", VolumeKind::kRaid5,
                          {{0, 105, 1}, {1, 0, 0}, {2, kDiskNotFound, 0}}, {{5, 1}, {128, 896}}, 5}),
    ParamName());
