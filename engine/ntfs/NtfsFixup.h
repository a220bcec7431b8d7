// The update-sequence fix-up shared by FILE records and INDX buffers, and the FILE header check.
#pragma once

#include <cstddef>
#include <cstdint>

// "FILE", update-sequence count <= 16 covering no more sectors than length holds, offset 42..256.
bool CheckFileRecordHeader(const uint8_t* record, size_t length);
// True when every covered sector ends in the sequence number (always for a count of 0 or 1).
bool VerifyUpdateSequence(const uint8_t* record, size_t length);
// Restores the sectors' true last words; false and nothing changed when the sequence does not match.
bool ApplyFixup(uint8_t* record, size_t length);
void UndoFixup(uint8_t* record, size_t length);
