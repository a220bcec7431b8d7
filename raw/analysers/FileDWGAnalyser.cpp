// DWG: "AC10xx" and two zero bytes. Releases 13 to 2000 list their sections in up to 100 locator records after a
// checked image-data sentinel; release 2004 repeats a fixed 16-byte sequence 108 bytes before its end.
#include "FileDWGAnalyser.h"

#include <algorithm>
#include <cstring>

#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr size_t kVersionBytes = 8;
constexpr std::string_view kR2004("AC1018\0\0", 8);
constexpr std::string_view kR13Family[] = {std::string_view("AC1015\0\0", 8), std::string_view("AC1014\0\0", 8),
                                           std::string_view("AC1013\0\0", 8), std::string_view("AC1012\0\0", 8)};
constexpr std::string_view kR12("AC1009\0\0", 8);

constexpr size_t kImageSeeker = 13;
constexpr size_t kLocatorCount = 21;
constexpr size_t kFirstLocator = 25;
constexpr size_t kLocatorBytes = 9;  // record number, seeker, size
constexpr uint32_t kMaxLocators = 100;
constexpr uint8_t kImageSentinel[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                        0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};

constexpr size_t kR2004Sequence = 128;
constexpr uint8_t kR2004Bytes[16] = {0x68, 0x40, 0xF8, 0xF7, 0x92, 0x2A, 0xB5, 0xEF,
                                     0x18, 0xDD, 0x0B, 0xF1, 0xF1, 0xBB, 0xE9, 0xEB};
constexpr uint64_t kR2004SearchFrom = kR2004Sequence + sizeof kR2004Bytes;
constexpr uint64_t kR2004TrailerBytes = 108;
constexpr uint64_t kR2004SearchEnd = 524288000;
constexpr uint64_t kR2004ShortestCut = 512;

bool IsVersion(std::span<const uint8_t> head, std::string_view version) { return BytesMatchExactly(head, 0, version); }

}  // namespace

bool FileDWGAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    bool known = IsVersion(sector, kR2004) || IsVersion(sector, kR12);
    for (std::string_view v : kR13Family) known = known || IsVersion(sector, v);
    if (!known) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileDWGAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    const std::span<const uint8_t> head = reader.GetSpan(0);
    if (head.size() < kVersionBytes) return false;
    uint64_t size = 0;
    if (IsVersion(head, kR2004)) {
        size = MeasureR2004(reader);
    } else if (std::any_of(std::begin(kR13Family), std::end(kR13Family), [&](std::string_view v) { return IsVersion(head, v); })) {
        size = MeasureR13(reader);
    }
    // Release 12 keeps no table of its sections: it is found but not measured.
    if (size != 0) hit.size = size;
    return size != 0;
}

uint64_t FileDWGAnalyser::MeasureR13(SectorWindowReader& reader) {
    const uint64_t maxBytes = MaxRawFileBytes();
    std::optional<velta::ByteReader> head = reader.GetAt(0);
    if (!head) return 0;
    const uint32_t imageSeeker = head->le32(kImageSeeker);
    const uint32_t locators = head->le32(kLocatorCount);
    if (imageSeeker == 0 || locators == 0 || locators > kMaxLocators) return 0;
    // At most 100 records of 9 bytes from 25 on: they end by byte 925, inside the first window.
    uint32_t bestSeeker = 0, bestSize = 0;
    for (uint32_t i = 0; i < locators; ++i) {
        const size_t at = kFirstLocator + size_t{i} * kLocatorBytes;
        const uint32_t seeker = head->le32(at + 1);
        if (i == 0 || seeker > bestSeeker) {
            bestSeeker = seeker;
            bestSize = head->le32(at + 5);
        }
    }
    if (!head->ok() || imageSeeker > maxBytes) return 0;
    std::optional<velta::ByteReader> image = reader.GetAt(imageSeeker);
    if (!image || !BytesMatchExactly(image->span(), 0, std::string_view(reinterpret_cast<const char*>(kImageSentinel), 16))) return 0;
    if (bestSeeker == 0 || bestSize == 0) return 0;
    const uint64_t end = uint64_t{bestSeeker} + bestSize;
    return end <= maxBytes ? end : 0;
}

uint64_t FileDWGAnalyser::MeasureR2004(SectorWindowReader& reader) {
    const std::string_view sequence(reinterpret_cast<const char*>(kR2004Bytes), sizeof kR2004Bytes);
    std::optional<velta::ByteReader> head = reader.GetAt(0);
    if (!head || !BytesMatchExactly(head->span(), kR2004Sequence, sequence)) return 0;
    const uint64_t maxBytes = MaxRawFileBytes();
    // The last start tested: none past the settings' maximum, none at or past the 500 MiB end of the search.
    const uint64_t lastStart = std::min(maxBytes, kR2004SearchEnd - 1);
    // Searched a delivered stretch at a time.
    uint64_t q = kR2004SearchFrom;
    for (;;) {
        PumpOneWindowMessage();
        if (q > maxBytes || q >= kR2004SearchEnd) return q;
        const std::span<const uint8_t> bytes = reader.GetSpan(q);
        if (bytes.size() < sequence.size()) {
            // The device's own end ends the drawing there, unless that leaves less than its first sector; the end
            // of the scan's ring leaves it for a later measure. Unreadable sectors read as zeros and end nothing.
            const uint64_t end = q + bytes.size();
            if (end <= kR2004ShortestCut) return 0;
            return reader.PastDeviceEnd(end) ? end : 0;
        }
        // The window's slack holds the bytes of a match that starts at its end.
        const uint64_t starts = std::min<uint64_t>(bytes.size() - sequence.size() + 1, lastStart - q + 1);
        const auto* first = bytes.data();
        const auto* found = std::search(first, first + starts - 1 + sequence.size(), kR2004Bytes, kR2004Bytes + 16);
        if (found != first + starts - 1 + sequence.size()) return q + static_cast<uint64_t>(found - first) + kR2004TrailerBytes;
        q += starts;
    }
}
