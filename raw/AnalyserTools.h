// Shared tools of the signature analysers: end-marker search, message pump hook, ZIP and RAR record sizes,
// the gzip header test and the gzip analyser's checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/model/CRawFileInfo.h"

class IStorageDevice;

struct EndMarker {
    char text[64];
    uint32_t length;  // 1 to 64
    uint64_t limit;   // highest byte offset the marker may start at; 0 means the settings' maxRawFileSize
    bool keepsLineEnd = false;  // the file goes on to the end of the marker's line: a CR, LF or CR LF right after it
};

// Searches for the marker (ASCII case ignored) from hit.startSector on. Found: size = its end (with its line end
// when the marker keeps it); not found by the limit: size = limit + 1; not found by the device's end: size = that
// end. False only when the device cannot be read there (size unchanged).
bool FindEndMarker(CRawFileInfo& hit, IStorageDevice* device, const EndMarker& marker);

// Long loops call this every few steps; the user interface installs what it needs (nothing on a worker).
using PumpHook = void (*)();
void SetPumpHook(PumpHook hook);
void PumpOneWindowMessage();

// ZIP records as their own fields measure them: local headers with their data, central headers with name, extra
// field and comment, the end record with its comment, the ZIP64 end record and its locator. False for a record cut
// short, a local header whose sizes are elsewhere (a data descriptor follows the data, or ZIP64 keeps them in an
// extra field) and a length past the settings' largest carved length.
bool GetZipRecordLength(std::span<const uint8_t> record, uint64_t& length);
bool IsZipRecord(std::span<const uint8_t> record);

// RAR 1.5 to 4.x blocks; the bytes given bound every field read.
bool IsRarBlockValid(std::span<const uint8_t> block);
bool GetRarBlockLength(std::span<const uint8_t> block, uint32_t& lengthLow, uint32_t& lengthHigh);
// A file block's sizes and host system, and its header CRC when the packed size is above the unpacked one (the
// header must then lie whole in the bytes given); false when the fields it needs are not all there.
bool IsRarFileBlockValid(std::span<const uint8_t> block);

// The gzip member header; false for fewer than 10 bytes.
bool IsGzipHeader(std::span<const uint8_t> header);

// Reflected CRC-32C (0x82F63B78), starting at 0 each call, not inverted at the end.
uint32_t Crc32Update(const void* data, uint32_t length);

// The settings' largest carved length in bytes (0 when the setting is not positive).
uint64_t MaxRawFileBytes();

class SectorWindowReader;

// The line end (CR, LF or CR LF; in 16-bit little-endian units when unitBytes is 2) that starts at offset from the
// hit's first byte. Past the device's end it simply is not there; where the delivered bytes stop inside it
// (unreadable sectors, the end of the scan's ring) it is cut: it may go on in bytes not read.
struct LineEnd {
    uint32_t bytes = 0;  // of the line end, as far as the device delivered it; 0 when there is none
    bool cut = false;
};
LineEnd LineEndAt(SectorWindowReader& reader, uint64_t offset, uint32_t unitBytes = 1);

// A length taken from a header names a file that lies on the device: its last byte can be read. On the scan's ring
// of recent blocks a file that runs past the ring then stays without a length, and the tree measures it again.
bool WindowHoldsLength(SectorWindowReader& reader, uint64_t length);
// A record that ends at length, where the reader can read no further, ends exactly at the device's own end (not
// past it, nor at damage or at the end of the scan's ring): the file ends with the device.
bool EndsAtDeviceEnd(SectorWindowReader& reader, uint64_t length);
// The four bytes at offset from the hit's first byte as a big-endian value; none when they are not all delivered.
std::optional<uint32_t> WindowBe32At(SectorWindowReader& reader, uint64_t offset);
