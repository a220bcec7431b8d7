// ZIP: sums the records from the first local header to the end record, finding where each entry written with a
// data descriptor ends, then types the package by its first entry's name and the part names it holds.
#include "FileZIPAnalyser.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/model/RawFileType.h"
#include "raw/AnalyserTools.h"
#include "raw/DeflateWalk.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr uint8_t kLocalHeaderSignature[4] = {0x50, 0x4B, 0x03, 0x04};
constexpr uint32_t kLocalHeader = 0x04034B50, kCentralHeader = 0x02014B50, kEndOfDirectory = 0x06054B50;
constexpr uint32_t kDescriptorSignature = 0x08074B50;
constexpr std::string_view kDescriptorSignatureBytes{"PK\x07\x08", 4};
constexpr size_t kLocalFlags = 6, kLocalMethod = 8, kLocalCompressed = 18;
constexpr size_t kLocalNameLength = 26, kLocalExtraLength = 28;
constexpr uint64_t kLocalFixed = 30;
constexpr size_t kCentralNameLength = 28, kCentralExtraLength = 30, kCentralName = 46;
constexpr size_t kFirstNameOffset = 30;
constexpr uint16_t kFlagEncrypted = 0x0001, kFlagDataDescriptor = 0x0008;
constexpr uint16_t kMethodStored = 0, kMethodDeflated = 8;
constexpr uint32_t kSizeInZip64Extra = 0xFFFFFFFF;
constexpr uint16_t kZip64ExtraId = 1;
constexpr uint64_t kExtraFieldHead = 4;

constexpr std::string_view kContentTypesName = "[Content_Types].xml";
constexpr std::string_view kMimetypeName = "mimetype";
constexpr std::string_view kWordPart = "word/_rels/document.xml.rels";
constexpr std::string_view kExcelPart = "workbook.xml";
constexpr std::string_view kPowerPointPart = "ppt/_rels/presentation.xml.rels";

// What one record came to. Unreadable: what can be read (the scan's ring, the device) ends inside it, and a cut
// archive is never given a length; TooLong: it reaches past the largest carved length.
enum class Outcome { Measured, NotARecord, Unreadable, TooLong };

struct Step {
    Outcome outcome;
    uint64_t length = 0;
};

// Where the walk ended, and what the typing needs of the first central header.
struct Walked {
    Outcome outcome = Outcome::Measured;
    uint64_t size = 0;
    bool sawCentral = false;
    bool firstCentralIsMimetypeWithExtra = false;
};

// The local header's fields, copied out before other reads replace the window.
struct LocalHeader {
    uint16_t flags, method;
    uint32_t compressed;
    uint64_t extraStart, extraLength, dataStart;
};

// The ZIP64 extra field (id 1) among a local header's extra fields: its data's offset and length.
struct ExtraField {
    uint64_t offset, length;
};
std::optional<ExtraField> FindZip64Extra(SectorWindowReader& reader, const LocalHeader& h) {
    uint64_t at = h.extraStart;
    const uint64_t end = h.extraStart + h.extraLength;
    while (at + kExtraFieldHead <= end) {
        std::optional<velta::ByteReader> p = reader.GetAt(at);
        if (!p) return std::nullopt;
        const uint16_t id = p->le16(0), length = p->le16(2);
        if (at + kExtraFieldHead + length > end) return std::nullopt;
        if (id == kZip64ExtraId) return ExtraField{at + kExtraFieldHead, length};
        at += kExtraFieldHead + length;
    }
    return std::nullopt;
}

// The descriptor at pos after data of the given length: signature or none, then CRC-32 and the two sizes, 32-bit or,
// for ZIP64, 64-bit. The layout whose compressed size is the data's length is taken, the expected one first.
std::optional<uint64_t> DescriptorLength(SectorWindowReader& reader, uint64_t pos, uint64_t dataLength, bool zip64) {
    std::optional<velta::ByteReader> p = reader.GetAt(pos);
    if (!p) return std::nullopt;
    const uint64_t lead = p->le32(0) == kDescriptorSignature ? 4 : 0;
    for (const bool wide : {zip64, !zip64}) {
        const uint64_t compressed = wide ? p->le64(lead + 4) : p->le32(lead + 4);
        if (compressed == dataLength) return lead + (wide ? 20 : 12);
    }
    return lead + (zip64 ? 20 : 12);
}

// What the descriptor searches of one walk have seen, so that no entry searches the bytes an earlier one searched:
// the signatures met there that ended no entry, and how far the searching went. An archive whose descriptors have
// no signature is then searched once to the end of what can be read, not once for each entry.
struct DescriptorSearch {
    bool complete = false;    // signatures holds every signature from the current entry's data to searchedTo
    uint64_t searchedTo = 0;
    Outcome endedBy = Outcome::Measured;  // Unreadable or TooLong: no search goes past searchedTo
    std::vector<uint64_t> signatures;     // in order
};
// Hostile data may hold a signature every four bytes; past this many the next entry searches again.
constexpr size_t kKeptSignatures = 4096;

// The descriptor at pos ends the entry's data: its compressed size (for stored data, also its size) equals its
// distance from the data's start; for deflated data the 32-bit form of a ZIP64 entry's descriptor counts too.
std::optional<bool> EndsData(velta::ByteReader& d, const LocalHeader& h, bool zip64, uint64_t pos) {
    const uint64_t distance = pos - h.dataStart;
    const uint64_t compressed = zip64 ? d.le64(8) : d.le32(8);
    const uint64_t size = zip64 ? d.le64(16) : d.le32(12);
    if (!d.ok()) return std::nullopt;
    if (h.method == kMethodStored) return compressed == distance && size == distance;
    return compressed == distance || (zip64 && d.le32(8) == distance);
}

// The position of the first descriptor signature that ends the entry's data, found at memory speed: stored data
// has no end of its own, and deflated data would otherwise have to be inflated.
Step SearchDescriptor(SectorWindowReader& reader, const LocalHeader& h, bool zip64, uint64_t maxBytes,
                      DescriptorSearch& seen) {
    auto& kept = seen.signatures;
    if (!seen.complete || seen.searchedTo < h.dataStart) {
        seen = {true, h.dataStart, Outcome::Measured, {}};
    }
    kept.erase(kept.begin(), std::lower_bound(kept.begin(), kept.end(), h.dataStart));
    for (const uint64_t at : kept) {
        std::optional<velta::ByteReader> d = reader.GetAt(at);
        const std::optional<bool> ends = d ? EndsData(*d, h, zip64, at) : std::nullopt;
        if (!ends) return {Outcome::Unreadable};
        if (*ends) {
            seen.complete = false;
            return {Outcome::Measured, at};
        }
    }
    if (seen.endedBy != Outcome::Measured) return {seen.endedBy};
    uint64_t k = seen.searchedTo;
    while (k <= maxBytes) {
        const std::span<const uint8_t> bytes = reader.GetSpan(k);
        if (bytes.empty()) {
            seen.searchedTo = k;
            seen.endedBy = Outcome::Unreadable;
            return {Outcome::Unreadable};
        }
        const uint64_t windowLeft = kRawWindowBytes - k % kRawWindowBytes;
        const uint64_t n = std::min<uint64_t>(windowLeft, bytes.size());
        // The buffer's slack past the window holds a signature that starts at its last position, and its fields.
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        for (size_t i = text.find(kDescriptorSignatureBytes); i < n; i = text.find(kDescriptorSignatureBytes, i + 1)) {
            velta::ByteReader d(bytes.subspan(i));
            const std::optional<bool> ends = EndsData(d, h, zip64, k + i);
            if (!ends) return {Outcome::Unreadable};
            if (*ends) {
                seen.complete = false;
                return {Outcome::Measured, k + i};
            }
            if (kept.size() < kKeptSignatures) {
                kept.push_back(k + i);
            } else {
                seen.complete = false;
            }
        }
        PumpOneWindowMessage();
        k += n;
        seen.searchedTo = k;
    }
    seen.endedBy = Outcome::TooLong;
    return {Outcome::TooLong};
}

// An entry written with a data descriptor: its data end, found by the descriptor search or, for deflated data whose
// descriptor has no signature, by inflating; then the descriptor stepped over.
Step MeasureDescribedEntry(SectorWindowReader& reader, uint64_t pos, const LocalHeader& h, uint64_t maxBytes,
                           uint64_t& inflateBudget, DescriptorSearch& seen) {
    const bool zip64 = FindZip64Extra(reader, h).has_value();
    uint64_t dataEnd = 0;
    const Step found = SearchDescriptor(reader, h, zip64, maxBytes, seen);
    if (found.outcome == Outcome::Measured) {
        dataEnd = found.length;
    } else if (h.method == kMethodDeflated && (h.flags & kFlagEncrypted) == 0) {
        const InflatedStream s = InflateFrom(reader, h.dataStart, maxBytes + 1, inflateBudget);
        switch (s.status) {
        case InflatedStream::Status::Ended: dataEnd = s.end; break;
        case InflatedStream::Status::Damaged: return {Outcome::NotARecord};
        case InflatedStream::Status::Unreadable: return {Outcome::Unreadable};
        case InflatedStream::Status::TooLong: return {Outcome::TooLong};
        }
    } else {
        return found;
    }
    const std::optional<uint64_t> descriptor = DescriptorLength(reader, dataEnd, dataEnd - h.dataStart, zip64);
    if (!descriptor) return {Outcome::Unreadable};
    return {Outcome::Measured, dataEnd + *descriptor - pos};
}

Step MeasureLocalHeader(SectorWindowReader& reader, uint64_t pos, velta::ByteReader& p, uint64_t maxBytes,
                        uint64_t& inflateBudget, DescriptorSearch& seen) {
    uint64_t length = 0;
    if (GetZipRecordLength(p.span(), length)) return {Outcome::Measured, length};
    LocalHeader h{p.le16(kLocalFlags), p.le16(kLocalMethod), p.le32(kLocalCompressed), 0, p.le16(kLocalExtraLength), 0};
    h.extraStart = pos + kLocalFixed + p.le16(kLocalNameLength);
    h.dataStart = h.extraStart + h.extraLength;
    if ((h.flags & kFlagDataDescriptor) != 0) return MeasureDescribedEntry(reader, pos, h, maxBytes, inflateBudget, seen);
    if (h.compressed != kSizeInZip64Extra) return {Outcome::NotARecord};
    // ZIP64: the local header's extra field holds the original size, then the compressed one.
    const std::optional<ExtraField> zip64 = FindZip64Extra(reader, h);
    if (!zip64 || zip64->length < 8) return {Outcome::NotARecord};
    std::optional<velta::ByteReader> sizes = reader.GetAt(zip64->offset);
    if (!sizes) return {Outcome::Unreadable};
    const uint64_t compressed = zip64->length >= 16 ? sizes->le64(8) : sizes->le64(0);
    // Past the largest carved length, as a header's own size would be: the walk ends before this entry.
    if (compressed > maxBytes) return {Outcome::NotARecord};
    return {Outcome::Measured, h.dataStart - pos + compressed};
}

// Adds up records from the hit's first byte to the end record, while each one is a plausible ZIP record.
Walked WalkRecords(SectorWindowReader& reader, uint64_t maxBytes) {
    Walked w;
    uint64_t inflateBudget = kInflateBudget;
    DescriptorSearch seen;
    while (w.size <= maxBytes) {
        std::optional<velta::ByteReader> p = reader.GetAt(w.size);
        if (!p) {
            w.outcome = Outcome::Unreadable;
            return w;
        }
        if (!IsZipRecord(p->span())) {
            w.outcome = Outcome::NotARecord;
            return w;
        }
        const uint32_t signature = p->le32(0);
        if (signature == kCentralHeader && !w.sawCentral) {
            w.sawCentral = true;
            w.firstCentralIsMimetypeWithExtra = p->le16(kCentralNameLength) == kMimetypeName.size() &&
                                                p->le16(kCentralExtraLength) != 0 &&
                                                BytesMatchExactly(p->span(), kCentralName, kMimetypeName);
        }
        Step step{Outcome::NotARecord};
        if (signature == kLocalHeader) {
            step = MeasureLocalHeader(reader, w.size, *p, maxBytes, inflateBudget, seen);
        } else if (uint64_t length = 0; GetZipRecordLength(p->span(), length)) {
            step = {Outcome::Measured, length};
        }
        if (step.outcome != Outcome::Measured) {
            w.outcome = step.outcome;
            return w;
        }
        w.size += step.length;
        if (signature == kEndOfDirectory) {
            // The end record closes the archive; its comment must have been delivered too.
            if (w.size > maxBytes) break;
            w.outcome = WindowHoldsLength(reader, w.size) ? Outcome::Measured : Outcome::Unreadable;
            return w;
        }
    }
    w.outcome = Outcome::TooLong;
    return w;
}

bool NameAt(SectorWindowReader& reader, uint64_t offset, std::string_view name) {
    std::optional<velta::ByteReader> p = reader.GetAt(offset);
    return p && BytesMatchExactly(p->span(), 0, name);
}

// The Office part met first in byte order over the archive's bytes, compressed data included; 0 for none.
uint32_t OfficePartType(SectorWindowReader& reader, uint64_t archiveBytes) {
    uint64_t k = 0;
    while (k < archiveBytes) {
        std::optional<velta::ByteReader> p = reader.GetAt(k);
        if (!p) return 0;
        // Every position up to the window's end; the buffer's slack past it holds the longest name.
        const uint64_t windowLeft = kRawWindowBytes - k % kRawWindowBytes;
        const uint64_t n = std::min(windowLeft, archiveBytes - k);
        const std::span<const uint8_t> bytes = p->span();
        for (uint64_t i = 0; i < n; ++i) {
            const uint8_t c = bytes[i];
            if (c != 'w' && c != 'p') continue;
            if (BytesMatchExactly(bytes, i, kWordPart)) return kRawTypeDocx;
            if (BytesMatchExactly(bytes, i, kExcelPart)) return kRawTypeXlsx;
            if (BytesMatchExactly(bytes, i, kPowerPointPart)) return kRawTypePptx;
        }
        k += n;
    }
    return 0;
}

}  // namespace

bool FileZIPAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return std::memcmp(sector.data(), kLocalHeaderSignature, sizeof kLocalHeaderSignature) == 0;
}

bool FileZIPAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (std::memcmp(sector.data(), kLocalHeaderSignature, sizeof kLocalHeaderSignature) != 0) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileZIPAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    const uint64_t maxBytes = MaxRawFileBytes();
    SectorWindowReader reader(device, hit.startSector);
    const Walked walked = WalkRecords(reader, maxBytes);
    // A walk that ends at something other than a record keeps what it summed, but the first record must measure.
    const bool kept = walked.outcome == Outcome::Measured || (walked.outcome == Outcome::NotARecord && walked.size > 0);
    if (!kept) return false;
    uint32_t type = typeCode;
    if (NameAt(reader, kFirstNameOffset, kContentTypesName)) {
        if (const uint32_t office = OfficePartType(reader, walked.size); office != 0) type = office;
    } else if (walked.firstCentralIsMimetypeWithExtra && NameAt(reader, kFirstNameOffset, kMimetypeName)) {
        type = kRawTypeCdr;
    }
    hit.size = walked.size;
    hit.typeCode = type;
    return true;
}
