// Inflates a raw deflate stream read through a sector window, to learn where it ends.
#pragma once

#include <cstdint>

class SectorWindowReader;

// Deflate reaches about 1032:1, so the input a walk may read could mean tens of GB of inflate work for one hit. What
// one hit's streams may inflate to in all: twice the default largest carved file, more than ordinary data reach; a
// hit that inflates past it is left without a length.
inline constexpr uint64_t kInflateBudget = 1000ull << 20;

struct InflatedStream {
    enum class Status { Ended, Damaged, Unreadable, TooLong };
    Status status = Status::Damaged;
    uint64_t end = 0;     // just past the stream's last byte (Ended only)
    uint32_t crc = 0;     // CRC-32 of what it inflates to
    uint64_t length = 0;  // bytes it inflates to
};

// The raw deflate stream from pos on. Unreadable: what can be read ends first; TooLong: the stream reaches limit
// (a byte offset), or inflates to more than outputBudget, which is lowered by what this stream produced.
InflatedStream InflateFrom(SectorWindowReader& reader, uint64_t pos, uint64_t limit, uint64_t& outputBudget);
