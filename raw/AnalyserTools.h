// Shared tools of the signature analysers: end-marker search, message pump hook, ZIP and RAR record sizes,
// the gzip header test and the gzip analyser's checksum.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/model/CRawFileInfo.h"

class IStorageDevice;

struct EndMarker {
    char text[64];
    uint32_t length;  // 1 to 64
    uint64_t limit;   // highest byte offset the marker may start at; 0 means the settings' maxRawFileSize
};

// Searches for the marker (ASCII case ignored) from hit.startSector on. Found: size = its end; not found by the
// limit: size = limit + 1. False only when the device cannot be read there (size unchanged).
bool FindEndMarker(CRawFileInfo& hit, IStorageDevice* device, const EndMarker& marker);

// Long loops call this every few steps; the user interface installs what it needs (nothing on a worker).
using PumpHook = void (*)();
void SetPumpHook(PumpHook hook);
void PumpOneWindowMessage();

// The record at record needs 46 readable bytes.
bool GetZipRecordLength(const uint8_t* record, uint32_t& length);
bool IsZipRecord(const uint8_t* record);

// RAR 1.5 to 4.x blocks; available bounds every field read.
bool IsRarBlockValid(const uint8_t* block, int available);
bool GetRarBlockLength(const uint8_t* block, int available, uint32_t& lengthLow, uint32_t& lengthHigh);
// The block needs 40 readable bytes.
bool IsRarFileBlockValid(const uint8_t* block);

// The header needs 10 readable bytes.
bool IsGzipHeader(const uint8_t* header);

// Reflected CRC-32C (0x82F63B78), starting at 0 each call, not inverted at the end.
uint32_t Crc32Update(const void* data, uint32_t length);

// The length bytes at data equal text, ASCII letter case ignored.
inline bool MatchesIgnoringCase(const uint8_t* data, const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t a = data[i], b = static_cast<uint8_t>(text[i]);
        if (a >= 'A' && a <= 'Z') a = static_cast<uint8_t>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// The length bytes at data equal one of the texts, letter case ignored.
template <size_t N>
bool MatchesAnyIgnoringCase(const uint8_t* data, const char* const (&texts)[N], size_t length) {
    for (const char* text : texts) {
        if (MatchesIgnoringCase(data, text, length)) return true;
    }
    return false;
}

inline bool MatchesExactly(const uint8_t* data, const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (data[i] != static_cast<uint8_t>(text[i])) return false;
    }
    return true;
}

// The settings' largest carved length in bytes (0 when the setting is not positive).
uint64_t MaxRawFileBytes();
