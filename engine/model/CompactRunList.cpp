// Encodes run lists as NTFS mapping pairs and decodes pairs from disk or from a scan state, bounded by the blob.
#include "CompactRunList.h"

#include <memory>

#include "engine/scanstate/IRSData.h"

namespace {

// Packs the runs of a list into a byte blob and unpacks them again, in memory and through a
// stream. Each pair is a header byte, whose low half gives the size of the count and whose high
// half that of the start, then both fields, low byte first. Starts are stored as signed
// differences from the last non-sparse start, so pairs can be decoded only from the front.
// Decoding a blob first measures it up to its terminator, then parses that many bytes.
constexpr size_t kMaxFieldBytes = 8;

}  // namespace

// 200 needs two bytes: one byte holds -128 to 127, and C8 alone would read back as -56.
int BytesForSigned(int64_t v) {
    for (int n = 1; n < 8; ++n) {
        const int64_t limit = int64_t{1} << (8 * n - 1);
        if (v >= -limit && v < limit) return n;
    }
    return 8;
}

// Runs {100, 8} and {90, 200} as {start, count} become 11 08 64, then 12 C8 00 F6 for the step of
// -10, then 00. A count takes at least one byte, even when it is 0, so no header can pass for the
// terminator.
std::vector<uint8_t> EncodeMappingPairs(IDataRunList* list) {
    std::vector<uint8_t> out;
    if (list == nullptr || list->GetRunCount() == 0) return out;
    uint64_t prev = 0;
    for (const DataRun& run : list->Runs()) {
        const bool sparse = run.start == kSparseRunStart;
        // Unsigned arithmetic, so that a difference beyond the signed range wraps instead of being
        // undefined; the decoder's sum wraps back.
        const uint64_t delta = static_cast<uint64_t>(run.start) - prev;
        const int lengthSize = BytesForSigned(run.count);
        const int offsetSize = sparse ? 0 : BytesForSigned(static_cast<int64_t>(delta));
        if (!sparse) prev = static_cast<uint64_t>(run.start);
        out.push_back(static_cast<uint8_t>(offsetSize * 16 + lengthSize));
        for (int i = 0; i < lengthSize; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(run.count) >> (8 * i)));
        for (int i = 0; i < offsetSize; ++i) out.push_back(static_cast<uint8_t>(delta >> (8 * i)));
    }
    out.push_back(0);
    return out;
}

CompactRunList* MakeCompactRunList(IDataRunList* list) {
    if (list == nullptr || list->GetRunCount() == 0) return nullptr;
    auto* runs = new CompactRunList;
    runs->residentOffset = list->GetListKind() == kRunListResidentNTFS ? static_cast<uint16_t>(list->GetResidentOffset()) : 0;
    runs->pairs = EncodeMappingPairs(list);
    return runs;
}

// Hops from header to header without looking at the fields; a last pair that overshoots the end
// leaves the loop and gives 0.
uint32_t GetCompactRunListLength(const CompactRunList* runs) {
    if (runs == nullptr) return 0;
    const std::vector<uint8_t>& p = runs->pairs;
    size_t at = 0;
    while (at < p.size()) {
        const uint8_t h = p[at];
        if (h == 0) return static_cast<uint32_t>(at + 1);
        at += static_cast<size_t>(h & 0x0F) + static_cast<size_t>(h >> 4) + 1;
    }
    return 0;
}

bool ParseMappingPairs(IDataRunList* into, const uint8_t* pairs, size_t byteCount) {
    if (into == nullptr || (pairs == nullptr && byteCount > 0)) return false;
    std::vector<DataRun> decoded;
    uint64_t prev = 0;
    size_t at = 0;
    while (at < byteCount) {
        const uint8_t h = pairs[at];
        if (h == 0) break;
        const size_t lengthSize = h & 0x0F;
        const size_t offsetSize = h >> 4;
        if (lengthSize > kMaxFieldBytes || offsetSize > kMaxFieldBytes) return false;
        // The loop condition keeps at below byteCount, so the subtraction cannot wrap.
        if (lengthSize + offsetSize > byteCount - at - 1) return false;
        const uint8_t* field = pairs + at + 1;
        uint64_t count = 0;
        for (size_t i = 0; i < lengthSize; ++i) count |= static_cast<uint64_t>(field[i]) << (8 * i);
        DataRun run{kSparseRunStart, static_cast<int64_t>(count)};
        if (offsetSize > 0) {
            uint64_t delta = 0;
            for (size_t i = 0; i < offsetSize; ++i) delta |= static_cast<uint64_t>(field[lengthSize + i]) << (8 * i);
            // Extends the sign: F6 becomes -10, and 100 goes back to 90. Eight-byte fields are
            // left out because a shift by 64 is undefined.
            if (offsetSize < kMaxFieldBytes && (field[lengthSize + offsetSize - 1] & 0x80) != 0) delta |= ~uint64_t{0} << (8 * offsetSize);
            prev += delta;
            run.start = static_cast<int64_t>(prev);
        }
        decoded.push_back(run);
        at += 1 + lengthSize + offsetSize;
    }
    // Runs are handed over only after the whole blob has parsed, so a bad pair near the end adds
    // nothing.
    for (const DataRun& run : decoded) into->PushRun(run);
    return true;
}

IDataRunList* CompactRunListToList(const CompactRunList* runs) {
    if (runs == nullptr || runs->pairs.empty()) return nullptr;
    const uint32_t length = GetCompactRunListLength(runs);
    if (length == 0) return nullptr;
    if (runs->residentOffset != 0) {
        CNoneResidentNTFSDataRunList decoded;
        // A resident list takes just the first run's start; its count is dropped.
        if (!ParseMappingPairs(&decoded, runs->pairs.data(), length) || decoded.GetRunCount() == 0) return nullptr;
        auto* resident = new CResidentNTFSDataRunList;
        resident->SetResidentRun(decoded.Runs().front().start, runs->residentOffset);
        return resident;
    }
    auto list = std::make_unique<CNoneResidentNTFSDataRunList>();
    if (!ParseMappingPairs(list.get(), runs->pairs.data(), length)) return nullptr;
    return list.release();
}

CompactRunList* ReadCompactRunList(IRSData* stream) {
    auto runs = std::make_unique<CompactRunList>();
    try {
        const uint32_t byteCount = rdf::GetU32(stream);
        rdf::GetBytes(stream, byteCount, runs->pairs);
        runs->residentOffset = rdf::GetU16(stream);
    } catch (const IRSException&) {
        return nullptr;
    }
    // The stored count includes the terminator; pairs that run past it are not a run list.
    if (runs->pairs.empty() || GetCompactRunListLength(runs.get()) == 0) return nullptr;
    return runs.release();
}

void WriteCompactRunList(IRSData* stream, const CompactRunList& runs) {
    // Bytes behind the terminator are not stored; unterminated pairs are stored with count 0,
    // which reads back as null.
    const uint32_t length = GetCompactRunListLength(&runs);
    rdf::PutU32(stream, length);
    if (length > 0) stream->Write(runs.pairs.data(), length);
    rdf::PutU16(stream, runs.residentOffset);
}

void WriteOptionalCompactRunList(IRSData* stream, const CompactRunList* runs) {
    rdf::PutU32(stream, runs != nullptr ? 1 : 0);
    if (runs != nullptr) WriteCompactRunList(stream, *runs);
}

bool ReadOptionalCompactRunList(IRSData* stream, std::unique_ptr<CompactRunList>& runs) {
    // Read outside any try block, so a stream exception here reaches the caller with runs still
    // unchanged.
    const uint32_t hasRuns = rdf::GetU32(stream);
    runs.reset();
    if (hasRuns == 0) return true;
    if (hasRuns != 1) return false;
    runs.reset(ReadCompactRunList(stream));
    return runs != nullptr;
}
