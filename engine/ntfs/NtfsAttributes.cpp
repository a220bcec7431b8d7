// The attribute walk of a FILE record, its checks, and the fields and data runs read from attributes.
#include "NtfsAttributes.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "NtfsFixup.h"
#include "platform/Utf16.h"

using namespace ntfs;

namespace {

// Walks the attribute headers from the first-attribute offset; visit returns false to stop. A header that would
// run past the buffer ends the walk, as does the 1016-byte limit of the record format.
template <typename Visit>
void WalkAttributes(const uint8_t* record, size_t length, Visit visit) {
    velta::ByteReader r(record, length);
    size_t offset = r.le16(kRecFirstAttribute);
    if (!r.ok()) return;
    const size_t limit = std::min(kAttributeWalkLimit, length);
    while (offset < limit) {
        if (!r.has(offset, 16)) return;
        if (r.le32(offset + kAttrType) == kAttrEnd) return;
        const size_t attrLength = r.le32(offset + kAttrLength);
        // The loop condition keeps offset below length, so the subtraction cannot wrap. A zero
        // length has to stop the walk, since offset would never advance.
        if (attrLength == 0 || attrLength > length - offset) return;
        if (!visit(AttributeRef{record + offset, attrLength, offset})) return;
        offset += attrLength;
    }
}

constexpr std::u16string_view kForbiddenNameChars = u"\"*/:<>?\\|";

// Every name character is looked up here, so the check costs one load whatever the list holds.
struct ForbiddenNameChars {
    bool ascii[128] = {};
    constexpr ForbiddenNameChars() {
        for (const char16_t c : kForbiddenNameChars) ascii[c] = true;
    }
    // The range test guards the table index; characters from 128 up are accepted.
    constexpr bool Holds(char16_t c) const { return c < 128 && ascii[c]; }
};
constexpr ForbiddenNameChars kForbidden;

}  // namespace

// The pairs run from their offset to the end of the attribute: length 72 with offset 64 leaves 8
// bytes. An offset equal to the length gives a non-null pointer with 0 bytes, so callers must look
// at pairsLength too. On null, pairsLength is left untouched.
const uint8_t* AttributeRef::MappingPairs(int& pairsLength) const {
    const size_t mpo = MappingPairsOffset();
    if (mpo > length) return nullptr;
    pairsLength = static_cast<int>(length - mpo);
    return data + mpo;
}

const uint8_t* AttributeRef::ResidentValue(uint32_t& valueLength) const {
    const size_t vo = ValueOffset();
    valueLength = ValueLength();
    // Compares by subtraction so that no sum can wrap. With length 32 and offset 24, a value of 8
    // bytes fits and one of 9 gives null. valueLength is set in both cases.
    if (vo > length || valueLength > length - vo) return nullptr;
    return data + vo;
}

int64_t AttributeRef::FileNameParent() const {
    velta::ByteReader r = reader();
    const int64_t parent = RecordNumberOf(r.le32(kFnParentLow), r.le16(kFnParentHigh));
    return r.ok() ? parent : -1;
}

std::u16string AttributeRef::FileName() const {
    const size_t units = reader().u8(kFnNameLength);
    // The stored length counts UTF-16 units, so a name needs twice as many bytes. A name that does
    // not fit gives an empty string, not a shortened one.
    if (kFnName + 2 * units > length) return {};
    return velta::Utf16FromBytes(data + kFnName, units);
}

uint32_t AttributeRef::StandardAttributes() const {
    if (length < kSiMinBytes) return 0;
    return reader().le32(kSiFileAttributes);
}

// remaining is the number of bytes from the attribute to the end of the buffer, not the
// attribute's own length.
bool CheckAttribute(const uint8_t* attribute, size_t remaining) {
    if (remaining < 16) return false;
    velta::ByteReader head(attribute, remaining);
    const size_t length = head.le32(kAttrLength);
    if (length > remaining) return false;
    // A zero length ends the walk; its fields are still read, but never beyond the buffer.
    velta::ByteReader r(attribute, length == 0 ? remaining : length);
    if (r.u8(kAttrNonResident) != 0) {
        if (r.size() < kAttrNonResidentHeaderBytes) return false;
        const size_t mpo = r.le16(kAttrMappingPairsOffset);
        if (mpo > length) return false;
        // Mapping pairs are validated for $DATA alone. Other non-resident types are checked just
        // for an offset within the attribute, so code that decodes their runs has to validate them
        // itself, as DecodeAttributeRuns does.
        if (r.le32(kAttrType) == kAttrData &&
            !ValidateMappingPairs(attribute + mpo, static_cast<int>(length - mpo))) {
            return false;
        }
        return true;
    }
    if (r.size() < kAttrResidentHeaderBytes) return false;
    // Widened to 64 bits because a 32-bit length near its maximum plus the offset would wrap and
    // pass.
    return static_cast<uint64_t>(r.le16(kAttrValueOffset)) + r.le32(kAttrValueLength) <= length;
}

bool CheckFileNameChars(const uint8_t* name, size_t units) {
    velta::ByteReader r(name, 2 * units);
    for (size_t i = 0; i < units; ++i) {
        const char16_t c = static_cast<char16_t>(r.le16(2 * i));
        // The name ends at the first zero unit; what follows it is not checked, and an empty name
        // passes.
        if (c == 0) break;
        if (kForbidden.Holds(c)) return false;
    }
    return true;
}

bool CheckFileNameAttribute(const uint8_t* attribute, size_t remaining) {
    if (!CheckAttribute(attribute, remaining)) return false;
    velta::ByteReader r(attribute, remaining);
    if (r.le32(kAttrType) != kAttrFileName) return false;
    const size_t length = r.le32(kAttrLength);
    const size_t units = r.u8(kFnNameLength);
    if (!r.ok() || kFnName + 2 * units > length) return false;
    return CheckFileNameChars(attribute + kFnName, units);
}

// Follows the same path as WalkAttributes but reports damage instead of just ending: a bad
// attribute or file name gives false. Reaching the end marker, a zero length or the walk limit
// gives true.
bool CheckAllAttributes(const uint8_t* record, size_t length) {
    velta::ByteReader r(record, length);
    size_t offset = r.le16(kRecFirstAttribute);
    if (!r.ok()) return false;
    const size_t limit = std::min(kAttributeWalkLimit, length);
    while (offset < limit) {
        // Asks for the 4 bytes of the type alone, because the end marker may be the last thing in
        // the buffer with no length after it.
        if (!r.has(offset, 4)) return false;
        const uint32_t type = r.le32(offset);
        if (type == kAttrEnd) return true;
        if (!CheckAttribute(record + offset, length - offset)) return false;
        if (type == kAttrFileName && !CheckFileNameAttribute(record + offset, length - offset)) return false;
        const size_t attrLength = r.le32(offset + kAttrLength);
        if (attrLength == 0) return true;
        offset += attrLength;
    }
    return true;
}

bool IsValidFileRecord(uint8_t* record, size_t length) {
    if (record == nullptr || !CheckFileRecordHeader(record, length)) return false;
    // The fixup changes the caller's buffer while the attributes are checked, and it is undone
    // afterwards so the bytes are as they came. The buffer must not be read by another thread
    // meanwhile. Undoing is tied to fixed, since reversing a fixup that was not applied would
    // alter the record.
    const bool fixed = ApplyFixup(record, length);
    const bool valid = CheckAllAttributes(record, length);
    if (fixed) UndoFixup(record, length);
    return valid;
}

AttributeRef FindAttribute(const uint8_t* record, size_t length, uint32_t type, int n) {
    AttributeRef found;
    if (record == nullptr || n < 0) return found;
    WalkAttributes(record, length, [&](const AttributeRef& a) {
        // n counts from zero and drops only on a matching type, because the left test is evaluated
        // first. With n = 1 the first match lowers it to 0 and the second one is taken. The result
        // points into record and is valid as long as that buffer is.
        if (a.Type() == type && n-- == 0) {
            found = a;
            return false;
        }
        return true;
    });
    return found;
}

// Uses the same walk as FindAttribute, so on an unchanged record every index below the count can
// be found.
int CountAttributes(const uint8_t* record, size_t length, uint32_t type) {
    int count = 0;
    if (record == nullptr) return 0;
    WalkAttributes(record, length, [&](const AttributeRef& a) {
        if (a.Type() == type) ++count;
        return true;
    });
    return count;
}

bool IsExtensionRecord(const uint8_t* record, size_t length) {
    return velta::ByteReader(record, length).le64(kRecBaseReference) != 0;
}

bool HasRecordNumberField(const uint8_t* record, size_t length) {
    velta::ByteReader r(record, length);
    // The field ends at byte 48 of the header, so an update sequence array that starts earlier
    // leaves no room for it. Call this before trusting GetRecordNumberField.
    return r.le16(kRecUsaOffset) >= 48 && r.le16(kRecNumberMarker) == 0 && r.has(kRecNumber, 4);
}

uint32_t GetRecordNumberField(const uint8_t* record, size_t length) {
    return velta::ByteReader(record, length).le32(kRecNumber);
}

int64_t GetLogSequenceNumber(const uint8_t* record, size_t length) {
    return static_cast<int64_t>(velta::ByteReader(record, length).le64(kRecLsn));
}

bool IsInUseOrDirectory(const uint8_t* record, size_t length) {
    return (velta::ByteReader(record, length).le16(kRecFlags) & (kRecFlagInUse | kRecFlagDirectory)) != 0;
}

bool HasIndexAllocation(const uint8_t* record, size_t length) {
    if (!IsInUseOrDirectory(record, length)) return false;
    const AttributeRef a = FindAttribute(record, length, kAttrIndexAllocation, 0);
    return a && a.IsNonResident();
}

// An empty, named or malformed attribute leaves the three outputs as the caller set them. A
// mapping that begins with its terminator sets startingVcn alone, so callers should preset
// dataSize to a value that means unknown, as CollectDataRuns does with -1.
void GetDataExtentRuns(const AttributeRef& attribute, int64_t& dataSize, int64_t& startingVcn, NTFSRunList& runs) {
    if (!attribute || attribute.IsNamed() || !CheckAttribute(attribute.data, attribute.length)) return;
    startingVcn = attribute.StartVcn();
    int pairsLength = 0;
    const uint8_t* pairs = attribute.MappingPairs(pairsLength);
    if (pairs == nullptr || pairsLength <= 0 || pairs[0] == 0) return;
    runs.AddRuns(pairs, pairsLength, startingVcn);
    dataSize = static_cast<int64_t>(attribute.DataSize());
}

bool CollectDataRuns(const uint8_t* record, size_t length, NTFSRunList& runs, bool checkLengths, int64_t* dataSize) {
    const int count = CountAttributes(record, length, kAttrData);
    for (int i = 0; i < count; ++i) {
        const AttributeRef a = FindAttribute(record, length, kAttrData, i);
        if (!a) return false;
        if (a.IsNamed()) continue;
        // A resident unnamed $DATA has no runs, so the collection fails. Runs of attributes
        // handled earlier stay in the list, which callers should ignore on false.
        if (!a.IsNonResident()) return false;
        if (checkLengths && (a.Flags() & kAttrFlagCompressed) == 0) {
            int pairsLength = 0;
            const uint8_t* pairs = a.MappingPairs(pairsLength);
            if (pairs == nullptr) return false;
            // Both VCNs are inclusive: 0 to 99 must be covered by runs that sum to 100 clusters.
            // The 128-bit type keeps extreme values read from disk from overflowing.
            const __int128 span = static_cast<__int128>(a.LastVcn()) - a.StartVcn() + 1;
            if (SumMappingPairLengths(pairs, pairsLength) != span) return false;
        }
        int64_t size = -1, startVcn = -1;
        GetDataExtentRuns(a, size, startVcn, runs);
        // The extent that starts at VCN 0 is the one that carries the size of the whole stream, so
        // later extents do not overwrite it.
        if (startVcn == 0 && dataSize != nullptr) *dataSize = size;
    }
    return true;
}

// Gives the next power of two up to 128: 3 becomes 4, 128 stays and 129 gives 0, which stands for
// no usable value.
uint8_t RoundUpToPowerOfTwo(int64_t n) {
    if (n <= 0) return 0;
    for (int64_t p = 1; p <= 128; p *= 2) {
        if (n <= p) return static_cast<uint8_t>(p);
    }
    return 0;
}

uint8_t EstimateSectorsPerCluster(int64_t bytes, int64_t clusters) {
    if (clusters <= 0 || bytes <= 0) return 0;
    // Example: 1000000 bytes in 250 clusters are 4000 bytes per cluster, or 7.8 sectors, which
    // rounds up to 8. The last cluster is rarely full, so the quotient tends to fall short of the
    // true size and is rounded up.
    const double sectors = std::ceil(static_cast<double>(bytes) / static_cast<double>(clusters) / 512.0);
    if (!(sectors <= 256.0)) return 0;
    return RoundUpToPowerOfTwo(static_cast<int64_t>(sectors));
}

bool EstimateSectorsPerClusterFromData(const uint8_t* record, size_t length, uint8_t& estimate) {
    estimate = 0;
    NTFSRunList runs;
    int64_t size = -1;
    if (!CollectDataRuns(record, length, runs, true, &size)) return false;
    estimate = EstimateSectorsPerCluster(size, runs.GetTotalClusters());
    // True means that the runs could be collected; the estimate can still be 0 when size or
    // cluster count is unusable.
    return true;
}

uint8_t EstimateSectorsPerClusterFromAttribute(const AttributeRef& attribute) {
    if (!attribute || !attribute.IsNonResident()) return 0;
    const uint64_t initialized = attribute.InitializedSize();
    int pairsLength = 0;
    const uint8_t* pairs = attribute.MappingPairs(pairsLength);
    // Sizes above INT64_MAX would turn negative in the cast below. Validation must come before the
    // sum, because SumMappingPairLengths expects a checked sequence.
    if (initialized == 0 || initialized > INT64_MAX || pairs == nullptr || !ValidateMappingPairs(pairs, pairsLength)) {
        return 0;
    }
    const int64_t clusters = SumMappingPairLengths(pairs, pairsLength);
    if (clusters <= 0) return 0;
    return EstimateSectorsPerCluster(static_cast<int64_t>(initialized), clusters);
}

bool DecodeAttributeRuns(const AttributeRef& attribute, NTFSRunList& runs) {
    if (!attribute) return false;
    int pairsLength = 0;
    const uint8_t* pairs = attribute.MappingPairs(pairsLength);
    if (pairs == nullptr || !ValidateMappingPairs(pairs, pairsLength)) return false;
    // The VCNs are not shifted by the attribute's starting VCN, unlike in AddRuns, so for a later
    // extent they count from that extent's own start.
    return DecodeMappingPairs(pairs, pairsLength, runs);
}
