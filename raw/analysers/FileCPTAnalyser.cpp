// CPT: the header's object table names the last object; that object's pointers lead to the end of the file.
#include "FileCPTAnalyser.h"


#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

// Identify accepts a signature only with the object table at its fixed place and leaves the size
// 0. DetermineLength then follows offsets read from the device, each through CptFields, so that a
// damaged pointer ends the walk with no value instead of a wrong length. The result must also pass
// the size limit and WindowHoldsLength before it is stored.
constexpr std::string_view kSignatures[] = {"CPT7FILE", "CPT8FILE", "CPT9FILE"};
constexpr size_t kObjectCount = 40, kObjectTable = 52;
constexpr uint32_t kObjectTableAt = 316;
constexpr uint64_t kTableEntryBytes = 8;
constexpr uint64_t kObjectLink = 32, kObjectPointers = 60;

class CptFields {
public:
    explicit CptFields(SectorWindowReader& reader) : m_reader(reader), m_limit(MaxRawFileBytes()) {}

    std::optional<uint32_t> U32(uint64_t offset) {
        if (offset > m_limit) return std::nullopt;
        std::optional<velta::ByteReader> at = m_reader.GetAt(offset);
        if (!at) return std::nullopt;
        return at->le32(0);
    }

private:
    SectorWindowReader& m_reader;
    uint64_t m_limit;
};

std::optional<uint64_t> WalkPointers(CptFields& f) {
    const std::optional<uint32_t> table = f.U32(kObjectTable), objects = f.U32(kObjectCount);
    if (!table || !objects || *objects == 0 || !f.U32(*table)) return std::nullopt;
    // The count is not 0 here, so the last entry cannot fall before the table: a table at 316 with
    // 3 objects gives 316 + 24 - 8 = 332. The 64-bit entry size keeps a huge count from wrapping.
    const std::optional<uint32_t> last = f.U32(*table + kTableEntryBytes * *objects - kTableEntryBytes);
    if (!last || !f.U32(*last)) return std::nullopt;
    const uint64_t object = *last;
    uint64_t d = object + kObjectPointers;
    const std::optional<uint32_t> link = f.U32(object + kObjectLink), atD = f.U32(d);
    if (!link || !atD) return std::nullopt;
    // A first pointer that equals the link moves the pair on by that amount: for an object at 1000
    // with link 24, from 1060 to 1084.
    if (*link != 0 && *atD == *link) d = *link + object + kObjectPointers;
    const std::optional<uint32_t> x = f.U32(d), y = f.U32(d + 4);
    if (!x || !y) return std::nullopt;
    if (*x == 0 || *y == 0) return object;
    // A smaller value would wrap below zero in the subtractions that follow.
    if (*x < 8) return std::nullopt;
    // The block's offset and length stand just before x: with x = 5000 they are read at 4992 and
    // 4996.
    const std::optional<uint32_t> blockOffset = f.U32(*x - 8), blockLength = f.U32(*x - 4);
    if (!blockOffset || !blockLength) return std::nullopt;
    return uint64_t{*blockOffset} + *blockLength;
}

}  // namespace

bool FileCPTAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    bool signature = false;
    for (std::string_view s : kSignatures) signature = signature || BytesMatchExactly(sector, 0, s);
    if (!signature || velta::ByteReader(sector).le32(kObjectTable) != kObjectTableAt) return false;
    hit.typeCode = typeCode;
    hit.size = 0;
    return true;
}

bool FileCPTAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    CptFields fields(reader);
    const std::optional<uint64_t> length = WalkPointers(fields);
    if (!length || *length > MaxRawFileBytes() || !WindowHoldsLength(reader, *length)) return false;
    hit.size = *length;
    return true;
}
