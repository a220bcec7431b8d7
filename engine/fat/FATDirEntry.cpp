// FAT and exFAT directory entries: field access, plausibility tests and name conversion.
#include "FATDirEntry.h"

#include <cstring>

#include "FatFormat.h"
#include "platform/Utf16.h"
#include "engine/model/CScanSettings.h"
#include "platform/ByteReader.h"

using velta::ByteReader;
using namespace fatfmt;

namespace {

// The date and time checks follow the scan settings.
bool CheckDates() { return GetScanSettings()->fatCheckDate != 0; }
bool CheckTimes() { return GetScanSettings()->fatCheckTime != 0; }

// Reads are bounded by the 32 bytes of one entry, so p must be the start of an entry and offset is
// relative to it.
uint16_t Le16(const uint8_t* p, size_t offset) { return ByteReader(p, kEntryBytes).le16(offset); }
uint32_t Le32(const uint8_t* p, size_t offset) { return ByteReader(p, kEntryBytes).le32(offset); }

// A 0 byte is caught by the range test; strchr would report it too, since it also matches the
// terminator of the list.
bool IsForbiddenShortChar(uint8_t c) {
    return c <= 0x19 || c == 0xFF || std::strchr("\"*/:<>?\\|", c) != nullptr;
}


// The 0x80 limit comes before the narrowing cast: U+012A would otherwise shrink to 0x2A and be
// taken for '*'. The test against 0 is needed because strchr finds the string's own terminator.
bool IsForbiddenNameUnit(char16_t unit) { return unit < 0x80 && std::strchr("\"*/:<>?\\|", static_cast<char>(unit)) != nullptr && unit != 0; }

std::string TrimBlanks(const uint8_t* bytes, size_t n) {
    while (n > 0 && bytes[n - 1] == ' ') --n;
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

}  // namespace

// Bits 0-4 hold the day and bits 5-8 the month: 0x5921 gives day 1, month 9 and passes, while
// 0x0020 gives month 1, day 0 and fails. The year is not looked at, and day 31 passes in any
// month.
bool IsPlausibleDosDate(uint16_t date) {
    if (date == 0) return true;
    const uint32_t day = date & 0x1F, month = (date >> 5) & 0x0F;
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool IsPlausibleDosTime(uint16_t time) {
    if (time == 0) return true;
    // The low field counts two-second steps, hence the limit of 30: 0x7D1C splits into 15, 40 and
    // 28, which is 15:40:56.
    return (time >> 11) < 24 && ((time >> 5) & 0x3F) < 60 && (time & 0x1F) < 30;
}

// ---- FAT entries ----

bool FATDirEntry::Assign(const uint8_t* entry) {
    // The view moves even when the answer is false, so the getters then read the refused entry.
    // Apart from IsValidEntry and GetBytes, the methods of this class dereference the pointer
    // unchecked and need a non-null entry.
    m_entry = entry;
    return IsValidEntry(false);
}

bool FATDirEntry::IsDeleted() const { return m_entry[kDirName] == kDeletedMark; }
bool FATDirEntry::IsEndMarker() const { return m_entry[kDirName] == 0; }
bool FATDirEntry::IsDirectory() const { return (m_entry[kDirAttributes] & kAttrDirectory) != 0; }
// The whole attribute byte must match, unlike the single-bit test for directories, because a
// long-name entry is marked by a combination of bits that also occur singly.
bool FATDirEntry::IsLongNameEntry() const { return m_entry[kDirAttributes] == kAttrLongName; }
bool FATDirEntry::IsVolumeLabel() const { return m_entry[kDirAttributes] == kAttrVolumeLabel; }
uint8_t FATDirEntry::GetAttributes() const { return m_entry[kDirAttributes]; }
uint16_t FATDirEntry::GetClusterHigh() const { return Le16(m_entry, kDirClusterHigh); }
uint32_t FATDirEntry::GetFirstCluster() const {
    // The two halves lie apart in the entry: high word 1 and low word 5 give 0x00010005, cluster
    // 65541.
    return static_cast<uint32_t>(GetClusterHigh()) << 16 | Le16(m_entry, kDirClusterLow);
}
uint32_t FATDirEntry::GetFileSize() const { return Le32(m_entry, kDirFileSize); }
uint16_t FATDirEntry::GetCreationTime() const { return Le16(m_entry, kDirCreationTime); }
uint16_t FATDirEntry::GetCreationDate() const { return Le16(m_entry, kDirCreationDate); }
uint16_t FATDirEntry::GetAccessDate() const { return Le16(m_entry, kDirAccessDate); }
uint16_t FATDirEntry::GetModificationTime() const { return Le16(m_entry, kDirModificationTime); }
uint16_t FATDirEntry::GetModificationDate() const { return Le16(m_entry, kDirModificationDate); }

bool FATDirEntry::HasName(const char name8[8], const char ext3[3]) const {
    // Both parts are compared with their padding, so callers pass exactly 8 and 3 characters
    // filled up with blanks.
    return std::memcmp(m_entry + kDirName, name8, 8) == 0 && std::memcmp(m_entry + kDirExt, ext3, 3) == 0;
}

bool FATDirEntry::IsDotEntry() const { return HasName(".       ", "   ") && IsDirectory(); }
bool FATDirEntry::IsDotDotEntry() const { return HasName("..      ", "   ") && IsDirectory(); }

bool FATDirEntry::IsValidEntry(bool strict) const {
    if (m_entry == nullptr) return false;
    // This has to come before the field tests: a long-name entry keeps characters where a short
    // entry has its dates and times.
    if (IsLongNameEntry()) return true;
    if (strict) {
        if (IsDirectory()) {
            // A directory is refused only when size and high cluster word are both set; one of
            // them alone is tolerated.
            if (GetFileSize() != 0 && GetClusterHigh() != 0) return false;
        } else if ((GetFirstCluster() == 0) != (GetFileSize() == 0)) {
            return false;
        }
    }
    if (CheckDates() && (!IsPlausibleDosDate(GetCreationDate()) || !IsPlausibleDosDate(GetModificationDate()) ||
                         !IsPlausibleDosDate(GetAccessDate())))
        return false;
    if (CheckTimes() && (!IsPlausibleDosTime(GetCreationTime()) || !IsPlausibleDosTime(GetModificationTime())))
        return false;
    // Labels skip the character test below, but their dates and times have already been checked.
    if (IsVolumeLabel()) return true;
    return HasValidShortNameChars(m_entry);
}

void FATDirEntry::FormatShortName(std::string& out, bool asLabel) const {
    std::string name = TrimBlanks(m_entry + kDirName, 8);
    // Only the displayed copy changes; the entry keeps its deleted mark. "README  " with "TXT"
    // becomes "README.TXT".
    if (!name.empty() && static_cast<uint8_t>(name[0]) == kDeletedMark) name[0] = '#';
    const std::string ext = TrimBlanks(m_entry + kDirExt, 3);
    if (ext.empty()) out = name;
    else out = asLabel ? name + ext : name + "." + ext;
}

std::u16string FATDirEntry::GetLongNameUnits() const {
    // The 13 characters are stored in three separate runs of 10, 12 and 4 bytes; joined, they make
    // 26 bytes in reading order.
    uint8_t units[kLfnUnits * 2];
    std::memcpy(units, m_entry + kLfnPart1, 10);
    std::memcpy(units + 10, m_entry + kLfnPart2, 12);
    std::memcpy(units + 22, m_entry + kLfnPart3, 4);
    return velta::Utf16FromBytes(units, kLfnUnits, true);
}

bool FATDirEntry::GetLongNamePiece(std::string& out) const {
    out = velta::Utf16ToNarrow(GetLongNameUnits());
    return true;
}

// Of the name part only byte 0 is tested, so a deleted mark there passes. An all-zero entry fails
// on its extension bytes, which is how FATDirSectorInfo::Analyze comes to stop at the end of a
// directory.
bool HasValidShortNameChars(const uint8_t* entry) {
    if (entry[kDirName] == ' ') return false;
    for (size_t i = kDirExt; i < kDirExt + 3; ++i) {
        if (IsForbiddenShortChar(entry[i])) return false;
    }
    return true;
}

bool IsValidLongName(const std::u16string& name) {
    // The shared character test accepts an empty string, so emptiness is refused here.
    if (name.empty()) return false;
    return IsValidExFATName(name);
}

bool IsValidExFATName(const std::u16string& piece) {
    for (char16_t u : piece) {
        if (IsForbiddenNameUnit(u)) return false;
    }
    return true;
}

// The 64-bit parameter lets a value beyond 32 bits be refused instead of wrapping into the range.
bool IsValidClusterNumber(uint64_t value) { return value >= 2 && value <= 0xFFFFFFF6ull; }

bool IsZeroEntry(const uint8_t* entry) {
    for (size_t i = 0; i < kEntryBytes; ++i) {
        if (entry[i] != 0) return false;
    }
    return true;
}

// ---- exFAT entries ----

bool ExFATDirEntry::Assign(const uint8_t* entry) {
    // The pointer is kept for an unknown type or null too; the accessors here check for null
    // themselves.
    m_entry = entry;
    return IsKnownType();
}

uint8_t ExFATDirEntry::GetTypeByte() const { return m_entry ? m_entry[0] : 0; }

bool ExFATDirEntry::IsKnownType() const {
    switch (GetTypeByte()) {
        case kExTypeDeletedFile: case kExTypeDeletedStream: case kExTypeDeletedName: case kExTypeBitmap:
        case kExTypeUpcase: case kExTypeLabel: case kExTypeFile: case kExTypeStream: case kExTypeName:
            return true;
        default:
            return false;
    }
}

bool ExFATDirEntry::IsFile() const { return m_entry && m_entry[0] == kExTypeFile; }
bool ExFATDirEntry::IsDeletedFile() const { return m_entry && m_entry[0] == kExTypeDeletedFile; }
bool ExFATDirEntry::IsStreamExtension() const { return m_entry && m_entry[0] == kExTypeStream; }
bool ExFATDirEntry::IsDeletedStreamExtension() const { return m_entry && m_entry[0] == kExTypeDeletedStream; }
bool ExFATDirEntry::IsFileName() const { return m_entry && m_entry[0] == kExTypeName; }
bool ExFATDirEntry::IsDeletedFileName() const { return m_entry && m_entry[0] == kExTypeDeletedName; }
bool ExFATDirEntry::IsVolumeLabel() const { return m_entry && m_entry[0] == kExTypeLabel; }
bool ExFATDirEntry::IsAllocationBitmap() const { return m_entry && m_entry[0] == kExTypeBitmap; }
bool ExFATDirEntry::IsUpcaseTable() const { return m_entry && m_entry[0] == kExTypeUpcase; }

uint32_t ExFATDirEntry::GetNameEntryCount() const {
    if (!IsFile() && !IsDeletedFile()) return 0;
    // One secondary entry is the Stream Extension and the rest carry the name: 3 secondaries mean
    // 2 name entries, room for 30 characters.
    return static_cast<uint32_t>(m_entry[kExFileSecondaryCount]) - 1;  // 0 secondaries wraps: refused by callers
}

uint32_t ExFATDirEntry::GetNameLength() const {
    if (!IsStreamExtension() && !IsDeletedStreamExtension()) return 0;
    return m_entry[kExStreamNameLength];
}

// The type is not checked, so the result is a cluster only if the entry has that field at the
// Stream Extension's offset.
uint32_t ExFATDirEntry::GetFirstCluster() const { return m_entry ? Le32(m_entry, kExStreamFirstCluster) : 0; }
bool ExFATDirEntry::HasDataCluster() const { return m_entry && GetFirstCluster() >= 4; }
uint16_t ExFATDirEntry::GetFileAttributes() const { return m_entry ? Le16(m_entry, kExFileAttributes) : 0; }
bool ExFATDirEntry::IsDirectory() const {
    // The type is tested first because other entry types hold different data at the attribute
    // offset.
    return (IsFile() || IsDeletedFile()) && (GetFileAttributes() & kAttrDirectory) != 0;
}
uint8_t ExFATDirEntry::GetFlags() const { return m_entry ? m_entry[kExStreamFlags] : 0; }
uint64_t ExFATDirEntry::GetValidDataLength() const {
    return m_entry ? ByteReader(m_entry, kEntryBytes).le64(kExStreamValidDataLength) : 0;
}
uint16_t ExFATDirEntry::GetWord(size_t offset) const { return m_entry ? Le16(m_entry, offset) : 0; }

bool ExFATDirEntry::AreTimesValid() const {
    if (m_entry == nullptr) return false;
    // Only file entries carry times, so other types pass.
    if (!IsFile() && !IsDeletedFile()) return true;
    if (CheckDates() && (!IsPlausibleDosDate(GetWord(kExFileCreationDate)) ||
                         !IsPlausibleDosDate(GetWord(kExFileModificationDate)) ||
                         !IsPlausibleDosDate(GetWord(kExFileAccessDate))))
        return false;
    if (CheckTimes() && (!IsPlausibleDosTime(GetWord(kExFileCreationTime)) ||
                         !IsPlausibleDosTime(GetWord(kExFileModificationTime)) ||
                         !IsPlausibleDosTime(GetWord(kExFileAccessTime))))
        return false;
    return true;
}

bool ExFATDirEntry::GetLabel(std::string& out) const {
    if (!IsVolumeLabel()) return false;
    const uint32_t count = m_entry[kExLabelCount];
    // The count comes from disk and is bounded before it sizes the read; on failure out is left
    // untouched.
    if (count < 1 || count > kExLabelMaxUnits) return false;
    out = velta::Utf16ToNarrow(velta::Utf16FromBytes(m_entry + kExNameUnits, count, true));
    return true;
}

bool ExFATDirEntry::GetNameUnits(std::u16string& out, int count) const {
    if (m_entry == nullptr || count < 0 || count > static_cast<int>(kExNameUnitsPerEntry)) return false;
    // out is overwritten even when the name is then refused. TryExFATSetAt asks for all 15
    // characters and relies on the cut at the first 0 to compare the last piece's length.
    out = velta::Utf16FromBytes(m_entry + kExNameUnits, static_cast<size_t>(count), true);
    return IsValidExFATName(out);
}

bool ExFATDirEntry::GetNamePiece(std::string& out, int count) const {
    // The local copy keeps out unchanged when the piece is refused.
    std::u16string units;
    if (!GetNameUnits(units, count)) return false;
    out = velta::Utf16ToNarrow(units);
    return true;
}
