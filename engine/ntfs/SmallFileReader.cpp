// Values small enough to live inside a file's FILE record: resident data and the encryption stream.
#include "SmallFileReader.h"

#include <algorithm>
#include <memory>

#include "MultiRecordFile.h"
#include "NtfsFixup.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CNTFSFileProperties.h"
#include "engine/model/CompactRunList.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/SectorSalvage.h"
#include "platform/CheckedMath.h"
#include "storage/device/IStorageDevice.h"

namespace {

// Opens a file's FILE record from disk and copies a small value out of it. Both readers go through
// Open, which picks the record's length and joins in its extension records, and then look up their
// attribute in the result. Data is taken only when resident, while the encryption stream may also
// be gathered from its clusters.
constexpr uint32_t kReadSectors = 16;
constexpr uint32_t kMaxResidentData = 4096;
constexpr uint64_t kMaxEfsStream = 65536;

// The file's record read at its sector, with its extension records. The record is checked at the size its own
// update sequence covers, so a resident value can never reach into the records after it.
struct OpenedRecord {
    // The record view is built on pointers to this buffer and to extensions, so file is declared
    // last and destroyed first.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kReadSectors * 512);
    std::vector<ExtensionRecordRef> extensions;
    std::unique_ptr<MultiRecordFile> file;
};

bool Open(IStorageDevice* device, CFileNode* node, OpenedRecord& out) {
    if (device == nullptr || node == nullptr || node->IsFileSystemNode()) return false;
    auto* p = dynamic_cast<CNTFSFileProperties*>(node->GetProperties());
    if (p == nullptr || p->IsDirectory() || p->GetRecordSector() < 0) return false;
    // The sectors read past the record belong to other records: one of them that cannot be read costs this one
    // nothing, one of its own fails it.
    std::vector<bool> unreadable;
    // The result is not tested here; the flags in unreadable decide below, once the record's
    // length is known.
    ReadSectorsKeepingReadable(device, out.bytes.data(), static_cast<uint64_t>(p->GetRecordSector()), kReadSectors,
                               &unreadable);
    velta::ByteReader r(out.bytes.data(), out.bytes.size());
    const uint32_t covered = r.le16(ntfs::kRecUsaCount);
    // The count includes the sequence number itself, so 3 gives 1024 bytes and 9 gives 4096. A
    // count of 0 or 1 says nothing about size and falls back to 1024.
    const size_t length = std::clamp<size_t>(covered > 1 ? (covered - 1) * 512u : 1024u, 512u, 4096u);
    if (std::any_of(unreadable.begin(), unreadable.begin() + static_cast<std::ptrdiff_t>(length / 512), [](bool b) { return b; })) {
        return false;
    }
    for (const NTFSExtentPair& e : p->GetExtentPairs()) out.extensions.push_back({e.sector, e.recordNumber});
    out.file = std::make_unique<MultiRecordFile>(out.bytes.data(), length, p->GetRecordSector(), device,
                                                 &out.extensions);
    return out.file->IsValid();
}

}  // namespace

// Fills buffer and length only on success; a false return leaves both as they were.
bool ReadSmallFileData(IStorageDevice* device, CFileNode* node, uint64_t& length, std::vector<uint8_t>& buffer) {
    OpenedRecord opened;
    if (!Open(device, node, opened)) return false;
    for (int n = 0;; ++n) {
        const AttributeRef data = opened.file->FindAttribute(ntfs::kAttrData, n);
        if (!data) return false;
        // A named $DATA attribute is an alternate stream, so the search goes on to the unnamed
        // one, which holds the file's own content.
        if (data.IsNamed()) continue;
        uint32_t valueLength = 0;
        const uint8_t* value = data.IsNonResident() ? nullptr : data.ResidentValue(valueLength);
        if (value == nullptr || valueLength > kMaxResidentData) return false;
        buffer.assign(value, value + valueLength);
        length = valueLength;
        return true;
    }
}

bool ReadEfsStream(std::vector<uint8_t>& buffer, CFileNode* node, IStorageDevice* device, uint64_t& length) {
    OpenedRecord opened;
    if (!Open(device, node, opened)) return false;
    const AttributeRef stream = opened.file->FindAttribute(ntfs::kAttrLoggedUtilityStream, 0);
    if (!stream) return false;
    if (!stream.IsNonResident()) {
        uint32_t valueLength = 0;
        const uint8_t* value = stream.ResidentValue(valueLength);
        if (value == nullptr || valueLength > kMaxEfsStream || valueLength < 8) return false;
        velta::ByteReader r(value, valueLength);
        // The stream begins with its own total length as a 64-bit number, read here as two halves;
        // a value that disagrees with it is refused.
        if (r.le32(0) != valueLength || r.le32(4) != 0) return false;
        buffer.assign(value, value + valueLength);
        length = valueLength;
        return true;
    }
    // Runs count clusters from the volume's start. With start 2048 and 8 sectors per cluster, a
    // run at cluster 100 begins at sector 2848.
    int64_t start = 0;
    uint32_t spc = 0;
    if (!node->GetGeometry(&start, &spc) || spc == 0 || start < 0) return false;
    int pairsLength = 0;
    const uint8_t* pairs = stream.MappingPairs(pairsLength);
    CNoneResidentNTFSDataRunList runs;
    if (pairs == nullptr || pairsLength <= 0 || !ParseMappingPairs(&runs, pairs, static_cast<size_t>(pairsLength))) {
        return false;
    }
    // From here on a false return can leave buffer cleared or partly filled.
    buffer.clear();
    for (const DataRun& run : runs.Runs()) {
        if (run.start < 0 || run.count <= 0) return false;
        const auto bytes = velta::CheckedMul(static_cast<uint64_t>(run.count), uint64_t{spc} * 512);
        if (!bytes || buffer.size() + *bytes > kMaxEfsStream) break;
        const auto first = velta::CheckedMul(static_cast<uint64_t>(run.start), spc);
        // No value means the sector number overflowed, and the test below then fails before the
        // device is asked.
        const auto sector = first ? velta::CheckedAdd(*first, static_cast<uint64_t>(start)) : std::nullopt;
        const size_t at = buffer.size();
        buffer.resize(at + *bytes);
        if (!sector || !device->ReadSectors(buffer.data() + at, *sector, static_cast<uint64_t>(run.count) * spc)) {
            return false;
        }
    }
    // The size test comes first because an empty run list leaves no bytes to hold the length
    // field.
    if (buffer.size() < 8 || velta::ByteReader(buffer.data(), buffer.size()).le64(0) != stream.DataSize()) return false;
    // The buffer holds whole clusters, so callers must go by length: an initialized size of 700 in
    // one 4096-byte cluster gives length 700 and a buffer of 4096.
    length = std::min<uint64_t>(stream.InitializedSize(), kMaxEfsStream);
    length = std::min<uint64_t>(length, buffer.size());
    return true;
}
