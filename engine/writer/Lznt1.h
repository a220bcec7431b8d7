// LZNT1, the chunked LZ77 of NTFS compression units.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kLznt1ChunkSize = 4096;

// Decodes the chunks of one compression unit from in into out. Every chunk stands for 4096 bytes: one that
// decodes shorter is padded with zeros, so the data after it keeps its place. Decoding ends at a zero chunk
// header, at the end of in, or when out is full. A chunk whose length runs past in decodes as zeros, and a
// back-reference before the chunk's start gives zeros; either sets *damaged. Returns the bytes put in out.
size_t Lznt1DecodeUnit(const uint8_t* in, size_t inLength, uint8_t* out, size_t outCapacity, bool* damaged);
