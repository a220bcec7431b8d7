// Files spread over several FILE records: attribute lists, extension records, and the volume label.
#include "MultiRecordFile.h"

#include <algorithm>
#include <cstring>

#include "FileRecordView.h"
#include "NtfsFixup.h"
#include "platform/CheckedMath.h"
#include "platform/Utf16.h"
#include "storage/device/IStorageDevice.h"

using namespace ntfs;

namespace {

// Looks up the attributes of a file that outgrew its base FILE record as if they all sat in one.
// ResolveExtensionRecords turns the base record's attribute list into record numbers and then disk
// sectors, and MultiRecordFile builds one loader for each of these references. A loader reads its
// record at the first lookup the base cannot answer, then keeps the outcome. The destructor writes
// to the caller's base buffer, so the buffer must outlive the object. ReadVolumeLabel works apart
// from this, on a single record.
constexpr size_t kLabelMaxBytes = 80;
constexpr size_t kExtensionRecordBytes = 1024;

}  // namespace

// True means that nothing failed, not that the whole value is in buffer: bytes behind the last run
// that fits stay as the caller left them. With 8 sectors of 512 bytes per cluster and a 20480-byte
// buffer, a run of 4 clusters fills 16384 bytes; a second of 2 would end at 24576, so none of it
// is read.
bool ReadNonResidentValue(const uint8_t* pairs, int pairsLength, uint8_t* buffer, uint64_t bufferSize,
                          uint64_t partitionStart, uint32_t sectorsPerCluster, IStorageDevice* device) {
    NTFSRunList runs;
    if (device == nullptr || sectorsPerCluster == 0 || !ValidateMappingPairs(pairs, pairsLength) ||
        !DecodeMappingPairs(pairs, pairsLength, runs)) {
        return false;
    }
    uint64_t done = 0;  // sectors
    for (const NTFSRun& run : runs.Runs()) {
        if (run.length <= 0) return false;
        // An overflow anywhere in this chain counts as a run that does not fit, so no wrapped size
        // reaches the memset or the read.
        const auto n = velta::CheckedMul(static_cast<uint64_t>(run.length), sectorsPerCluster);
        const auto end = n ? velta::CheckedAdd(done, *n) : std::nullopt;
        const auto endBytes = end ? velta::CheckedMul(*end, kSectorSize) : std::nullopt;
        if (!endBytes || *endBytes > bufferSize) break;
        uint8_t* into = buffer + done * kSectorSize;
        if (run.lcn == -1) {
            std::memset(into, 0, *n * kSectorSize);
        } else {
            if (run.lcn < 0) return false;
            const auto first = velta::CheckedMul(static_cast<uint64_t>(run.lcn), sectorsPerCluster);
            const auto sector = first ? velta::CheckedAdd(*first, partitionStart) : std::nullopt;
            if (!sector || !device->ReadSectors(into, *sector, *n)) return false;
        }
        done = *end;
    }
    return true;
}

std::vector<ExtensionRecordRef> ReadAttributeListReferences(uint8_t* record, size_t length, uint64_t partitionStart,
                                                            uint32_t sectorsPerCluster, IStorageDevice* device) {
    std::vector<ExtensionRecordRef> refs;
    const FileRecordView view(record, length, false);
    if (!view.IsValid()) return refs;
    const AttributeRef list = view.Find(kAttrAttributeList, 0);
    if (!list) return refs;

    const uint8_t* value = nullptr;
    uint64_t bound = 0;
    std::unique_ptr<uint8_t[]> owned;
    if (!list.IsNonResident()) {
        uint32_t valueLength = 0;
        value = list.ResidentValue(valueLength);
        bound = valueLength;
    } else {
        const uint64_t initialized = list.InitializedSize();
        const uint64_t allocated = list.AllocatedSize();
        if (initialized == 0 || allocated < initialized) return refs;
        const uint64_t size = std::min(allocated, kAttributeListMaxBytes);
        // Zeroed because the read may stop early: an untouched tail then has type 0, which ends
        // the walk below.
        owned.reset(new uint8_t[size]());
        int pairsLength = 0;
        const uint8_t* pairs = list.MappingPairs(pairsLength);
        if (pairs == nullptr ||
            !ReadNonResidentValue(pairs, pairsLength, owned.get(), size, partitionStart, sectorsPerCluster, device)) {
            return refs;
        }
        value = owned.get();
        bound = std::min(initialized, size);
    }
    if (value == nullptr) return refs;

    velta::ByteReader r(value, bound);
    // The condition keeps an entry's fixed fields inside the value, and the break on a zero length
    // keeps pos moving.
    for (uint64_t pos = 0; pos + kAlMinEntryBytes <= bound;) {
        const uint32_t type = r.le32(pos + kAlType);
        const uint16_t entryLength = r.le16(pos + kAlEntryLength);
        if (type == 0 || entryLength == 0) break;
        const int64_t number = RecordNumberOf(r.le32(pos + kAlReferenceLow), r.le16(pos + kAlReferenceHigh));
        // A record that holds several attributes has several entries. Referenced twice, it would
        // be counted twice in MultiRecordFile::FindAttribute and shift the index of every
        // attribute after it.
        const bool known = std::any_of(refs.begin(), refs.end(),
                                       [&](const ExtensionRecordRef& e) { return e.recordNumber == number; });
        if (!known) refs.push_back(ExtensionRecordRef{-1, number});
        pos += entryLength;
    }
    return refs;
}

std::vector<ExtensionRecordRef> ResolveExtensionRecords(uint8_t* record, size_t length, int64_t recordSector,
                                                        uint32_t sectorsPerCluster, int64_t partitionStart,
                                                        IStorageDevice* device, const NTFSRunList& mftRuns,
                                                        uint32_t sectorsPerRecord) {
    std::vector<ExtensionRecordRef> refs =
        ReadAttributeListReferences(record, length, static_cast<uint64_t>(partitionStart), sectorsPerCluster, device);
    for (ExtensionRecordRef& ref : refs) {
        ref.sector = RecordNumberToSector(ref.recordNumber, sectorsPerCluster, partitionStart, mftRuns,
                                          sectorsPerRecord);
    }
    // The list also names the base record, for attributes that stayed there; if kept, those would
    // be found a second time as extension attributes.
    std::erase_if(refs, [&](const ExtensionRecordRef& e) { return e.sector == -1 || e.sector == recordSector; });
    return refs;
}

// Tries once and remembers a failure too, so later calls give the same pointer or null without
// touching the disk. The loader owns the buffer. A record that fails the check is still returned,
// as read, so callers must test it.
uint8_t* ExtensionRecordLoader::Load() {
    if (m_tried) return m_buffer.get();
    m_tried = true;
    if (m_sector < 0 || m_device == nullptr) return nullptr;
    m_buffer.reset(new uint8_t[kExtensionRecordBytes]);
    if (!m_device->ReadSectors(m_buffer.get(), static_cast<uint64_t>(m_sector), 2)) {
        m_buffer.reset();
        return nullptr;
    }
    if (IsValidFileRecord(m_buffer.get(), kExtensionRecordBytes)) ApplyFixup(m_buffer.get(), kExtensionRecordBytes);
    return m_buffer.get();
}

MultiRecordFile::MultiRecordFile(uint8_t* record, size_t length, int64_t recordSector, IStorageDevice* device,
                                 const std::vector<ExtensionRecordRef>* extensions)
    : m_sector(recordSector) {
    if (record == nullptr || !IsValidFileRecord(record, length)) return;
    m_record = record;
    m_length = length;
    m_fixedUp = ApplyFixup(record, length);
    if (extensions != nullptr) {
        for (const ExtensionRecordRef& e : *extensions) {
            m_loaders.push_back(std::make_unique<ExtensionRecordLoader>(device, e.sector, e.recordNumber));
        }
    }
}

MultiRecordFile::~MultiRecordFile() {
    // Attributes found in the base record point into this buffer and are not to be read once the
    // fixup is undone.
    if (m_fixedUp) UndoFixup(m_record, m_length);
}

AttributeRef MultiRecordFile::FindAttribute(uint32_t type, int n, size_t* offsetInRecord, int64_t* recordSector) {
    if (m_record == nullptr) return {};
    AttributeRef found = ::FindAttribute(m_record, m_length, type, n);
    if (found) {
        if (offsetInRecord != nullptr) *offsetInRecord = found.offset;
        if (recordSector != nullptr) *recordSector = m_sector;
        return found;
    }
    // k counts the attributes of this type in the records already passed. With 1 in the base, 2 in
    // the first extension and 3 in the second, n = 4 fails 4 < 1 + 2, k becomes 3, then 4 < 3 + 3
    // holds and index 1 of the second extension is taken.
    int k = CountAttributes(m_record, m_length, type);
    for (auto& loader : m_loaders) {
        const uint8_t* extension = loader->Load();
        // The loaded buffer is already fixed up, so it is checked as it stands.
        if (extension == nullptr || !CheckFileRecordHeader(extension, kExtensionRecordBytes) ||
            !CheckAllAttributes(extension, kExtensionRecordBytes)) {
            // Adds nothing to k, so n counts just the attributes that can be reached and a caller
            // counting up from 0 meets no gap.
            continue;
        }
        const int c = CountAttributes(extension, kExtensionRecordBytes, type);
        if (n < k + c) {
            found = ::FindAttribute(extension, kExtensionRecordBytes, type, n - k);
            if (found) {
                if (offsetInRecord != nullptr) *offsetInRecord = found.offset;
                if (recordSector != nullptr) *recordSector = loader->GetSector();
            }
            return found;
        }
        k += c;
    }
    return {};
}

bool ReadVolumeLabel(uint8_t* record, std::string& label) {
    if (!IsValidFileRecord(record, kStandardRecordBytes)) return false;
    const FileRecordView view(record, kStandardRecordBytes, false);
    if (!IsNamedSystemFile(view, u"$Volume")) return false;
    const AttributeRef name = view.Find(kAttrVolumeName, 0);
    uint32_t valueLength = 0;
    const uint8_t* value = name ? name.ResidentValue(valueLength) : nullptr;
    if (value == nullptr || name.offset + name.ValueOffset() + valueLength >= kStandardRecordBytes) return false;
    std::string text = velta::Utf16ToNarrow(velta::Utf16FromBytes(value, valueLength / 2));
    // Cut at a character boundary so the label stays valid UTF-8.
    if (text.size() > kLabelMaxBytes) {
        // text[cut] is the first byte to go; while it continues a character, the cut moves back to
        // that character's start. For 27 characters of 3 bytes (81 bytes), bytes 80 and 79 are
        // continuations, so the cut lands on 78 and 26 characters stay.
        size_t cut = kLabelMaxBytes;
        while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    label = text;
    return true;
}
