// DiskInfo's stored layout: bus type, then five 260-byte texts.
#include "DiskInfo.h"

#include <cstring>
#include <vector>

#include "RecordTextFields.h"
#include "platform/ByteReader.h"

namespace {

// Converts a drive's identity to and from its fixed 1304-byte record, and tidies the texts and bus
// number that describe a drive. Encode and decode go through the same offsets and the same two
// text helpers, so a change to a field has to be made on both sides, and it alters the layout of
// records already stored.
constexpr size_t kOffBusType = 0;
constexpr size_t kOffVendor = 4;
constexpr size_t kOffProduct = 264;
constexpr size_t kOffRevision = 524;
constexpr size_t kOffSerial = 784;
constexpr size_t kOffBusName = 1044;
// 1044 + 260 = 1304: the last text has to end exactly where the record does.
static_assert(kOffBusName + kDiskInfoTextSize == kDiskInfoSize);

void PutText(velta::ByteWriter& w, size_t offset, const char* text) { WriteTextField(w, offset, text, kDiskInfoTextSize); }
void GetText(velta::ByteReader& r, size_t offset, char* out) { ReadTextField(r, offset, out, kDiskInfoTextSize); }

}  // namespace

DiskInfoBytes EncodeDiskInfo(const DiskInfo& info) {
    DiskInfoBytes bytes{};
    velta::ByteWriter w(bytes.data(), bytes.size());
    w.le32(kOffBusType, info.busType);
    PutText(w, kOffVendor, info.vendor);
    PutText(w, kOffProduct, info.product);
    PutText(w, kOffRevision, info.revision);
    PutText(w, kOffSerial, info.serialNumber);
    PutText(w, kOffBusName, info.busName);
    return bytes;
}

DiskInfo DecodeDiskInfo(const uint8_t* bytes, size_t size) {
    DiskInfo info;
    // A short record yields the empty DiskInfo instead of a partly filled one, and bytes beyond
    // 1304 are ignored. The pointer is not tested, so a null one must come with a short size.
    if (size < kDiskInfoSize) return info;
    velta::ByteReader r(bytes, kDiskInfoSize);
    info.busType = r.le32(kOffBusType);
    GetText(r, kOffVendor, info.vendor);
    GetText(r, kOffProduct, info.product);
    GetText(r, kOffRevision, info.revision);
    GetText(r, kOffSerial, info.serialNumber);
    GetText(r, kOffBusName, info.busName);
    return info;
}

char* TrimDeviceText(char* text) {
    const size_t length = std::strlen(text);
    for (size_t n = length; n >= 1; --n) {
        // Every space that follows another space becomes a terminator, so "AB   CD" ends as "AB "
        // with one trailing space kept.
        if (text[n] == ' ' && text[n - 1] == ' ') text[n] = 0;
    }
    for (size_t i = 0; i < length; ++i) {
        // Stopping at a terminator too gives an empty text when the cut came before any other
        // character: three spaces, or two spaces before "AB", both end up empty. The result may
        // point inside the buffer, so it is not the pointer to free.
        if (text[i] == 0 || text[i] != ' ') return text + i;
    }
    return text;
}

std::string TrimDeviceText(const std::string& text) {
    // The trim writes into its text, so it works on a terminated copy; the returned string is
    // built before that copy goes away.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    return std::string(TrimDeviceText(buffer.data()));
}

const char* BusTypeName(uint32_t busType) {
    switch (busType) {
    case 1: return "SCSI Disk Device";
    case 2: return "ATAPI Bus";
    case 3: return "ATA Bus";
    case 4: return "1394 Disk Device";
    case 5: return "SSA Disk Device";
    case 6: return "FIBER Disk Device";
    case 7: return "USB Device";
    case 8: return "RAID Disk Device";
    // Linux names these buses where Windows of the table's time said SCSI or ATA.
    case 10: return "SCSI Disk Device";
    case 11: return "ATA Bus";
    case 17: return "NVMe Disk Device";
    default: return "";
    }
}
