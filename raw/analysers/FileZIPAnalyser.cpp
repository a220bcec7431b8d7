// ZIP: sums the records from the first local header on, then types the package by its first entry's name and the
// part names it holds.
#include "FileZIPAnalyser.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "engine/model/RawFileType.h"
#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr uint8_t kLocalHeaderSignature[4] = {0x50, 0x4B, 0x03, 0x04};
constexpr uint32_t kEndOfDirectorySignature = 0x06054B50;
constexpr size_t kFirstNameOffset = 30;
constexpr uint64_t kResyncReach = 512;
constexpr uint64_t kPumpEvery = 10;

constexpr std::string_view kContentTypesName = "[Content_Types].xml";
constexpr std::string_view kMimetypeName = "mimetype";
constexpr std::string_view kWordPart = "word/_rels/document.xml.rels";
constexpr std::string_view kExcelPart = "workbook.xml";
constexpr std::string_view kPowerPointPart = "ppt/_rels/presentation.xml.rels";

// Where a walk stopped. The end of what can be read (the scan's ring, the device) leaves the hit without a length
// unless the archive's end record was already counted: a cut archive is never given a length.
struct WalkEnd {
    uint64_t pos = 0;
    bool readable = true;
    bool afterEndRecord = false;
};

bool IsEndRecord(velta::ByteReader& r) { return r.le32(0) == kEndOfDirectorySignature; }

// Adds up records from pos while each one is a plausible ZIP record.
WalkEnd WalkRecords(SectorWindowReader& reader, uint64_t pos, bool afterEndRecord, uint64_t maxBytes) {
    WalkEnd end{pos, true, afterEndRecord};
    while (end.pos <= maxBytes) {
        std::optional<velta::ByteReader> p = reader.GetAt(end.pos);
        if (!p) {
            end.readable = false;
            return end;
        }
        uint64_t length = 0;
        if (!IsZipRecord(p->span()) || !GetZipRecordLength(p->span(), length)) return end;
        end.afterEndRecord = IsEndRecord(*p);
        end.pos += length;
    }
    return end;
}

// Drawings whose central headers carry extra fields: steps over up to 512 bytes after each record to the next one.
WalkEnd WalkResynchronising(SectorWindowReader& reader, uint64_t pos, uint64_t maxBytes) {
    WalkEnd end{pos, true, false};
    for (uint64_t step = 0; end.pos <= maxBytes; ++step) {
        if (step % kPumpEvery == 0) PumpOneWindowMessage();
        std::optional<velta::ByteReader> p = reader.GetAt(end.pos);
        if (!p) {
            end.readable = false;
            return end;
        }
        if (!IsZipRecord(p->span())) {
            if (p->le16(0) == 0) return end;
            bool found = false;
            for (uint64_t j = 1; j <= kResyncReach && !found; ++j) {
                std::optional<velta::ByteReader> q = reader.GetAt(end.pos + j);
                if (!q) {
                    end.readable = false;
                    return end;
                }
                if (IsZipRecord(q->span())) {
                    end.pos += j;
                    found = true;
                }
            }
            if (!found) return end;
            p = reader.GetAt(end.pos);
            if (!p) {
                end.readable = false;
                return end;
            }
        }
        uint64_t length = 0;
        if (!GetZipRecordLength(p->span(), length)) return end;
        end.afterEndRecord = IsEndRecord(*p);
        end.pos += length;
    }
    return end;
}

bool KeepsLength(const WalkEnd& end) { return end.readable || end.afterEndRecord; }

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
    std::optional<velta::ByteReader> first = reader.GetAt(0);
    uint64_t length = 0;
    if (!first || !IsZipRecord(first->span()) || !GetZipRecordLength(first->span(), length)) return false;
    const WalkEnd walked = WalkRecords(reader, length, IsEndRecord(*first), maxBytes);
    if (!KeepsLength(walked)) return false;
    uint64_t size = walked.pos;
    uint32_t type = typeCode;

    if (NameAt(reader, kFirstNameOffset, kContentTypesName)) {
        if (const uint32_t office = OfficePartType(reader, size); office != 0) type = office;
    } else if (NameAt(reader, kFirstNameOffset, kMimetypeName) && size >= kMimetypeName.size() &&
               NameAt(reader, size - kMimetypeName.size(), kMimetypeName)) {
        // The walk stopped in the extra field of the "mimetype" central header: a drawing package.
        std::optional<velta::ByteReader> after = reader.GetAt(size);
        if (after && after->le16(0) != 0) {
            const WalkEnd resynced = WalkResynchronising(reader, size, maxBytes);
            if (!KeepsLength(resynced)) return false;
            size = resynced.pos;
            type = kRawTypeCdr;
        }
    }
    if (size > maxBytes) return false;
    hit.size = size;
    hit.typeCode = type;
    return true;
}
