// A dynamic-disk private header and database region, parsed and linked into volumes over three member disks (made
// by the test writer, every sector stamped with its number), then read across their members as a scan would.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "FuzzSeeds.h"
#include "platform/DiskBackend.h"
#include "storage/device/CDiskDevice.h"
#include "storage/dynamic/IDynamicDevice.h"
#include "storage/partition/LdmDatabase.h"
#include "tests/support/LdmImageWriter.h"

namespace {

constexpr size_t kMemberDisks = 3;
constexpr uint64_t kSpanSectors = 300;  // crosses stripe and member boundaries of the sample layout

// The sample layout's disks as image files presented as disks 0, 1, 2, opened once for the whole run.
class MemberDisks {
public:
    MemberDisks() : m_folder("ldm") {
        const velta::test::LdmLayout layout = velta::test::SampleLdmLayout();
        std::string images;
        for (size_t d = 0; d < kMemberDisks; ++d) {
            std::string bytes(layout.totalSectors * kSectorSize, '\0');
            for (uint64_t s = 0; s < layout.totalSectors; ++s) std::memcpy(&bytes[s * kSectorSize], &s, sizeof s);
            const std::string path = m_folder.File("d" + std::to_string(d) + ".img");
            if (!PutFuzzFile(path, bytes.data(), bytes.size())) std::abort();
            velta::test::WriteLdmDisk(path, layout, d);
            images += (d == 0 ? "" : ":") + path;
        }
        velta::SetDiskBackend(std::make_unique<velta::ImageDiskBackend>(images));
        for (int n = 0; n < static_cast<int>(kMemberDisks); ++n) {
            m_disks.push_back(std::make_unique<CDiskDevice>(n));
            m_disks.back()->GetTotalSectors();
        }
        std::vector<CDiskDevice*> disks;
        for (auto& d : m_disks) disks.push_back(d.get());
        table = ReadLdmDiskTable(disks);
    }
    ~MemberDisks() {
        table.clear();
        m_disks.clear();
        velta::SetDiskBackend(nullptr);
    }

    LdmDiskTable table;

private:
    FuzzScratchFolder m_folder;
    std::vector<std::unique_ptr<CDiskDevice>> m_disks;
};

void ReadAcross(IStorageDevice& volume) {
    const uint64_t total = volume.GetTotalSectors();
    if (total == 0) return;
    std::vector<uint8_t> buffer(kSpanSectors * kSectorSize);
    const uint64_t firsts[] = {0, total / 3, total / 2, total > kSpanSectors ? total - kSpanSectors : 0, total - 1};
    for (uint64_t first : firsts) {
        const uint64_t count = first + kSpanSectors <= total ? kSpanSectors : total - first;
        volume.ReadSectors(buffer.data(), first, count);
    }
    volume.ReadSectors(buffer.data(), total, 1);  // past the end
}

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    velta::test::LdmLayout layout = velta::test::SampleLdmLayout();
    const std::string privhead = velta::test::EncodePrivateHeader(layout, 0);
    velta::test::LdmLayout fragmented = layout;
    fragmented.volumes[0].name = std::string(200, 'N');  // a volume record of three fragments
    return {privhead + velta::test::EncodeDatabase(layout), privhead + velta::test::EncodeDatabase(fragmented),
            privhead + velta::test::EncodeDatabase(layout, 2)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemberDisks members;
    if (size < kLdmPrivateHeaderSize) return 0;
    LdmPrivateHeader header;
    DecodeLdmPrivateHeader(data, header);
    const LdmDatabase db = ParseLdmDatabase(data + kLdmPrivateHeaderSize, size - kLdmPrivateHeaderSize);
    for (const VblkVolume& volume : db.volumes) {
        if (!IsCompleteVolume(db, volume)) continue;
        std::unique_ptr<IDynamicDevice> device = CreateDynamicVolumeDevice(db, volume, header, members.table);
        if (device == nullptr) continue;
        std::vector<const DynamicMember*> parts;
        device->GetMembers(parts);
        device->GetDriveLetter();
        ReadAcross(*device);
    }
    return 0;
}
