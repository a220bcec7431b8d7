// The compact form of a run list that file properties keep: NTFS mapping pairs ending in a 0 byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "IDataRunList.h"

class IRSData;

struct CompactRunList {
    uint16_t residentOffset = 0;  // 0 for every list that is not resident
    std::vector<uint8_t> pairs;   // mapping pairs and their terminator; the size is the stored byte count
};

// Null for a null or empty list.
CompactRunList* MakeCompactRunList(IDataRunList* list);
// Empty for an empty list.
std::vector<uint8_t> EncodeMappingPairs(IDataRunList* list);
// Bytes up to and including the terminating 0 header; 0 when the pairs do not end inside the blob.
uint32_t GetCompactRunListLength(const CompactRunList* runs);
// A new list (resident when residentOffset is set, else non-resident); null when there is nothing to decode
// or the pairs are malformed.
IDataRunList* CompactRunListToList(const CompactRunList* runs);

// Stored form: u32 byteCount, the bytes, u16 residentOffset. Read gives null for anything unreadable.
CompactRunList* ReadCompactRunList(IRSData* stream);
void WriteCompactRunList(IRSData* stream, const CompactRunList& runs);
// The file records' form: u32 has-runs (0 or 1), then the run list when it is 1.
void WriteOptionalCompactRunList(IRSData* stream, const CompactRunList* runs);
// Replaces runs with what is stored; false when the flag is neither 0 nor 1 or the list is unreadable, which leaves
// the stream out of step, so the record fails rather than going on.
bool ReadOptionalCompactRunList(IRSData* stream, std::unique_ptr<CompactRunList>& runs);

// Decodes pairs into appended runs, stopping at a 0 header or byteCount. A pair with a field longer than
// 8 bytes or running past byteCount rejects the whole blob: false, and into keeps only the runs it had.
bool ParseMappingPairs(IDataRunList* into, const uint8_t* pairs, size_t byteCount);

// The smallest n (1..8) for which v fits n bytes as a signed number.
int BytesForSigned(int64_t v);
