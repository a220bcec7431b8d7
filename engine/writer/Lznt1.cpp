// LZNT1 decoding with every chunk length and back-reference checked against the bytes at hand.
#include "Lznt1.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteReader.h"

namespace {

// Expands a compression unit chunk by chunk: the outer loop reads a two-byte header, then copies
// the data or hands it to the token decoder. Input advances by the stored length but output by a
// whole slot, so a damaged chunk does not shift later ones. The damaged flag is only ever set
// here, so the caller must initialise it.
constexpr uint16_t kChunkCompressed = 0x8000;
constexpr uint16_t kChunkLengthMask = 0x0FFF;
constexpr size_t kChunkHeaderSize = 2;

// One compressed chunk's data into out (at most 4096 bytes); the bytes produced.
size_t DecodeCompressedChunk(const uint8_t* p, const uint8_t* end, uint8_t* out, size_t capacity, bool* damaged) {
    size_t pos = 0;
    while (p < end && pos < capacity) {
        const uint8_t flags = *p++;
        // Flag bits are taken lowest first: clear means a literal byte, set a two-byte token.
        for (int bit = 0; bit < 8 && p < end && pos < capacity; ++bit) {
            if ((flags & (1u << bit)) == 0) {
                out[pos++] = *p++;
                continue;
            }
            if (end - p < 2) {
                *damaged = true;
                return pos;
            }
            const uint16_t token = velta::ByteReader(p, 2).le16(0);
            p += 2;
            // The further into the chunk, the more bits go to the offset and the fewer to the length.
            int offsetBits = 4;
            // Up to position 16 the offset takes 4 bits, at 17 it takes 5, and near the chunk's
            // end 12. The pos > 0 test stops the wrapped pos - 1 from looping.
            for (size_t i = pos - 1; pos > 0 && i >= 0x10; i >>= 1) ++offsetBits;
            const int lengthBits = 16 - offsetBits;
            const size_t offset = static_cast<size_t>(token >> lengthBits) + 1;
            const size_t length = static_cast<size_t>(token & ((1u << lengthBits) - 1)) + 3;
            for (size_t k = 0; k < length && pos < capacity; ++k, ++pos) {
                if (offset > pos) {
                    out[pos] = 0;
                    *damaged = true;
                } else {
                    // Copied bytewise because source and target may overlap: after "abc", token
                    // 0x2003 means offset 3, length 6, and rereads bytes it has just written.
                    out[pos] = out[pos - offset];
                }
            }
        }
    }
    return pos;
}

}  // namespace

size_t Lznt1DecodeUnit(const uint8_t* in, size_t inLength, uint8_t* out, size_t outCapacity, bool* damaged) {
    size_t inPos = 0;
    size_t outPos = 0;
    while (outPos < outCapacity && inLength - inPos >= kChunkHeaderSize) {
        const uint16_t header = velta::ByteReader(in + inPos, kChunkHeaderSize).le16(0);
        if (header == 0) break;
        const size_t room = std::min(kLznt1ChunkSize, outCapacity - outPos);
        uint8_t* chunkOut = out + outPos;
        std::memset(chunkOut, 0, room);
        // Stored as length less one: header 0xB003 announces 4 data bytes.
        const size_t dataLength = (header & kChunkLengthMask) + 1u;
        const uint8_t* data = in + inPos + kChunkHeaderSize;
        const size_t available = inLength - inPos - kChunkHeaderSize;
        if (dataLength > available) {
            *damaged = true;
            // The slot still counts, as zeros, but no later header can be located.
            outPos += room;
            break;
        }
        if ((header & kChunkCompressed) != 0) {
            DecodeCompressedChunk(data, data + dataLength, chunkOut, room, damaged);
        } else {
            std::memcpy(chunkOut, data, std::min(dataLength, room));
        }
        outPos += room;
        inPos += kChunkHeaderSize + dataLength;
    }
    return outPos;
}
