// The update-sequence fix-up shared by FILE records and INDX buffers, and the FILE header check.
#include "NtfsFixup.h"

#include "NtfsFormat.h"
#include "platform/ByteReader.h"

namespace {

// Swaps the last word of each covered 512-byte sector between its on-disk form, the sequence
// number, and the true word saved in the array. ApplyFixup changes bytes only after
// VerifyUpdateSequence has passed, and UndoFixup reverses it in the same buffer.
constexpr uint16_t kMaxUsaCount = 16;
constexpr uint16_t kMinRecordUsaOffset = 42;
constexpr uint16_t kMaxUsaOffset = 256;

// The array and every sector it covers must lie inside the buffer.
bool UsaInBounds(const uint8_t* b, size_t length, uint16_t& offset, uint16_t& count) {
    velta::ByteReader r(b, length);
    offset = r.le16(ntfs::kRecUsaOffset);
    count = r.le16(ntfs::kRecUsaCount);
    if (!r.ok() || count > kMaxUsaCount) return false;
    // A count of 0 or 1 covers no sector, so the offset goes unchecked here and callers must not
    // read through it.
    if (count <= 1) return true;
    return static_cast<size_t>(offset) + 2u * count <= length && static_cast<size_t>(count - 1) * 512 <= length;
}

}  // namespace

bool CheckFileRecordHeader(const uint8_t* record, size_t length) {
    velta::ByteReader r(record, length);
    if (r.le32(0) != ntfs::kFileSignature) return false;
    const uint16_t offset = r.le16(ntfs::kRecUsaOffset);
    const uint16_t count = r.le16(ntfs::kRecUsaCount);
    if (!r.ok() || count > kMaxUsaCount) return false;
    // For a count of 0, count - 1 would become a huge size_t, so 0 skips this test. A count of 3
    // needs 1024 bytes.
    if (count >= 1 && static_cast<size_t>(count - 1) > length / 512) return false;
    return offset >= kMinRecordUsaOffset && offset <= kMaxUsaOffset;
}

bool VerifyUpdateSequence(const uint8_t* record, size_t length) {
    uint16_t offset, count;
    if (!UsaInBounds(record, length, offset, count)) return false;
    if (count <= 1) return true;
    velta::ByteReader r(record, length);
    const uint16_t sequence = r.le16(offset);
    for (uint16_t i = 0; i + 1 < count; ++i) {
        if (r.le16(i * 512u + 510) != sequence) return false;
    }
    return r.ok();
}

bool ApplyFixup(uint8_t* record, size_t length) {
    if (!VerifyUpdateSequence(record, length)) return false;
    uint16_t offset, count;
    // Only fetches offset and count; the verification above has already passed this check.
    UsaInBounds(record, length, offset, count);
    velta::ByteReader r(record, length);
    velta::ByteWriter w(record, length);
    for (uint16_t i = 0; i + 1 < count; ++i) w.le16(i * 512u + 510, r.le16(offset + 2u * (i + 1)));
    return true;
}

// Call only after a successful ApplyFixup: on a buffer still in on-disk form this would overwrite
// the saved words with the sequence number.
void UndoFixup(uint8_t* record, size_t length) {
    uint16_t offset, count;
    if (!UsaInBounds(record, length, offset, count) || count <= 1) return;
    velta::ByteReader r(record, length);
    velta::ByteWriter w(record, length);
    const uint16_t sequence = r.le16(offset);
    for (uint16_t i = 0; i + 1 < count; ++i) {
        // Save the sector's last word before the next line overwrites it.
        w.le16(offset + 2u * (i + 1), r.le16(i * 512u + 510));
        w.le16(i * 512u + 510, sequence);
    }
}
