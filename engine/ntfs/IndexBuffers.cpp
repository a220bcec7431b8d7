// INDX index buffers, $INDEX_ROOT entries and RCRD log pages.
#include "IndexBuffers.h"

#include <algorithm>

#include "NtfsFixup.h"

using namespace ntfs;

namespace {

// Checks index buffers and log pages found on disk, and reads from index entries which directory
// they belong to. ValidateIndxBuffer runs the whole sequence for an INDX buffer: header, fix-up,
// entries, undo. The other checks leave the bytes alone and judge them as they stand, so it
// matters whether the caller has applied the fix-up.
constexpr uint16_t kMinIndxUsaOffset = 40;
constexpr uint16_t kMaxUsaOffset = 256;
constexpr uint16_t kMaxUsaCount = 16;
constexpr size_t kRcrdPageBytes = 4096;

// The record number fills the low 48 bits and the sequence number the top 16: low 5, high 0,
// sequence 5 gives 0x0005000000000005. Comparing two results therefore compares sequences too.
uint64_t EntryParent(velta::ByteReader& r, size_t entry) {
    return static_cast<uint64_t>(r.le32(entry + kIeParentLow)) | (static_cast<uint64_t>(r.le16(entry + kIeParentHigh)) << 32) |
           (static_cast<uint64_t>(r.le16(entry + kIeParentSequence)) << 48);
}

}  // namespace

bool CheckIndxBuffer(const uint8_t* buffer, size_t length) {
    velta::ByteReader r(buffer, length);
    if (r.le32(0) != kIndxSignature) return false;
    const uint64_t entriesOffset = r.le32(kIxEntriesOffset);
    const uint64_t inUse = r.le32(kIxIndexLength);
    const uint64_t allocated = r.le32(kIxAllocatedLength);
    const uint16_t usaOffset = r.le16(kRecUsaOffset);
    const uint16_t usaCount = r.le16(kRecUsaCount);
    if (!r.ok() || allocated > length || allocated < inUse) return false;
    if (usaCount > kMaxUsaCount || usaCount == 0 || static_cast<size_t>(usaCount - 1) > length / 512) return false;
    // The update sequence array has one entry for the sequence number and one per 512-byte sector.
    // With 4072 allocated and an entries offset of 40, 4112 >> 9 is 8, so the count must be 9.
    if (usaCount != ((allocated + entriesOffset) >> 9) + 1) return false;
    return usaOffset >= kMinIndxUsaOffset && usaOffset <= kMaxUsaOffset;
}

bool CheckIndxEntries(const uint8_t* buffer, size_t length) {
    velta::ByteReader r(buffer, length);
    const uint64_t first = kIxNodeHeader + static_cast<uint64_t>(r.le32(kIxEntriesOffset));
    const uint64_t end = std::min<uint64_t>(first + r.le32(kIxIndexLength), length);
    if (!r.ok()) return false;
    if (first + kIeMinBytes > length) return true;  // no entry fits: nothing to contradict
    const uint64_t reference = EntryParent(r, first);
    for (uint64_t pos = first; pos < end;) {
        if (pos + kIeMinBytes > length) break;  // an entry that would not fit the buffer ends the walk
        const uint16_t flags = r.le16(pos + kIeFlags);
        const uint16_t entryLength = r.le16(pos + kIeLength);
        if (flags & kIeFlagLast) break;
        // A zero length would keep pos in place and loop forever.
        if (entryLength == 0) break;
        if (flags != kIeFlagSubNode) {
            if (r.le64(pos + kIeAllocatedSize) < r.le64(pos + kIeRealSize)) return false;
            if (EntryParent(r, pos) != reference) return false;
        }
        pos += entryLength;
    }
    return true;
}

bool ValidateIndxBuffer(uint8_t* buffer, size_t length) {
    if (!CheckIndxBuffer(buffer, length)) return false;
    if (!ApplyFixup(buffer, length)) return false;
    // Entries can be checked only now, since until the fix-up the last two bytes of each sector
    // hold the sequence number instead of data.
    const bool ok = CheckIndxEntries(buffer, length);
    UndoFixup(buffer, length);
    return ok;
}

int64_t GetIndxFirstParent(const uint8_t* buffer, size_t length) {
    velta::ByteReader r(buffer, length);
    const uint64_t first = kIxNodeHeader + static_cast<uint64_t>(r.le32(kIxEntriesOffset));
    if (!r.ok() || first + kIeMinBytes > length) return -1;
    return r.le32(first + kIeParentLow);
}

bool CheckRcrdPage(const uint8_t* page, size_t length) {
    velta::ByteReader r(page, length);
    if (length < kRcrdPageBytes || r.le32(0) != kRcrdSignature) return false;
    if (r.le16(kRecUsaCount) != kRcrdUsaCount || r.le16(kRecUsaOffset) != kRcrdUsaOffset) return false;
    const uint16_t sequence = r.le16(kRcrdUsaOffset);
    // Compares the words at 510, 1022 and so on up to 4094, so the page must be passed with its
    // fix-up not yet applied.
    for (size_t i = 0; i < 8; ++i) {
        if (r.le16(i * 512 + 510) != sequence) return false;
    }
    return true;
}

int64_t GetIndexRootParent(const AttributeRef& attribute) {
    if (!attribute || !CheckAttribute(attribute.data, attribute.length) || attribute.IsNonResident()) return -1;
    uint32_t valueLength = 0;
    const uint8_t* value = attribute.ResidentValue(valueLength);
    if (value == nullptr) return -1;
    velta::ByteReader r(value, valueLength);
    const uint64_t entriesOffset = r.le32(kIrEntriesOffset);
    const uint64_t indexLength = r.le32(kIrIndexLength);
    // The lower limit of 16 also keeps the unsigned indexLength - 16 in the loop from wrapping.
    if (!r.ok() || valueLength < indexLength + 16 || indexLength < 16) return -1;
    int64_t parent = -1;
    for (uint64_t pos = 16 + entriesOffset; pos < indexLength - 16;) {
        if (pos + kIeMinBytes > valueLength) break;
        const uint16_t entryLength = r.le16(pos + kIeLength);
        const uint16_t flags = r.le16(pos + kIeFlags);
        if (entryLength == 0 || flags == kIeFlagLast) break;
        if (flags != kIeFlagSubNode &&
            (r.u8(pos + kIeNameLength) == 0 || r.le64(pos + kIeAllocatedSize) < r.le64(pos + kIeRealSize))) {
            // A malformed entry ends the walk but keeps the parent found so far, whereas a
            // disagreeing parent below discards it.
            break;
        }
        const int64_t entryParent = RecordNumberOf(r.le32(pos + kIeParentLow), r.le16(pos + kIeParentHigh));
        if (parent == -1) {
            parent = entryParent;
        } else if (entryParent != parent) {
            return -1;
        }
        pos += entryLength;
    }
    return parent;
}

// With a partition start of 63 and 8 sectors per cluster, sector 143 is the start of cluster 10
// (80 / 8), while sector 147 leaves a remainder of 4 and fails.
bool IsClusterStart(uint64_t sector, uint64_t cluster, uint64_t partitionStart, uint32_t sectorsPerCluster) {
    if (sectorsPerCluster == 0) return false;
    const int64_t d = static_cast<int64_t>(sector - partitionStart);
    return d % static_cast<int64_t>(sectorsPerCluster) == 0 &&
           d / static_cast<int64_t>(sectorsPerCluster) == static_cast<int64_t>(cluster);
}
