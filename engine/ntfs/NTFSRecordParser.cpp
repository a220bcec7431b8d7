// Turns one NTFS FILE record (with its extension records) into the properties of a found file.
#include "NTFSRecordParser.h"

#include <algorithm>

#include "MultiRecordFile.h"
#include "raw/FileHeaderCheck.h"
#include "engine/model/CNTFSFileProperties.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/RawFileType.h"
#include "engine/search/CSearchedPartitionInfo.h"
#include "platform/AsciiCase.h"
#include "platform/Utf16.h"
#include "storage/device/IStorageDevice.h"

using namespace ntfs;

namespace {

// Builds the properties of one file from its names, times and data attributes, all fetched through
// MultiRecordFile so that extension records count too. ParseFileRecord picks the name to show and
// the parent folder, then takes the times, then the data. The size starts as the name's and the
// data attributes may correct it; the attribute bits are likewise collected along the way, so both
// are stored last. CheckDeletedFileHeader is a separate test that reads a file's first data
// sector.
constexpr int64_t kFirstUserParent = 5;
// The bits accepted from $STANDARD_INFORMATION. Compression and encryption are left out because
// they are taken from the flags of the unnamed $DATA attributes.
constexpr uint32_t kStandardAttributeMask =
    kFileAttrReadOnly | kFileAttrHidden | kFileAttrSystem | kFileAttrDirectory | kFileAttrArchive;
constexpr size_t kSiTimesBytes = 40;

constexpr std::string_view kSystemNamePrefixes[] = {
    "$Volume", "$AttrDef", "$Root", "$Bitmap", "$Boot", "$BadClus", "$Secure", "$UpCase", "$Reparse", "$UsnJrnl",
    "$UsnJrnl:$Max", "$Quota", "$ObjID", "$Repair", "$Tops", "$TxfLog.blf", "$TxfContainer00000000000000000001",
    "$TxfContainer00000000000000000002", "$TxfLogContainer00000000000000000001",
    "$TxfLogContainer00000000000000000002",
};

FILETIME TimeAt(const AttributeRef& a, size_t offset) { return a.reader().le64(offset); }

}  // namespace

bool IsNTFSSystemFileName(std::string_view name) {
    // A prefix match with ASCII case ignored, so "$bitmap.old" counts as a system name as well.
    return std::any_of(std::begin(kSystemNamePrefixes), std::end(kSystemNamePrefixes),
                       [&](std::string_view p) { return velta::StartsWithIgnoringAsciiCase(name, p); });
}

bool IsTransactionDirName(std::string_view name) {
    return velta::StartsWithIgnoringAsciiCase(name, "$TxfLog") || velta::StartsWithIgnoringAsciiCase(name, "$Txf");
}

namespace {

// The parent folder: the second name's, else the first's, when it is a user folder; else the shown name's.
int64_t NamedParent(const AttributeRef& first, const AttributeRef& second, const AttributeRef& source) {
    // Records 0 to 4 are metadata files and 5 is the root, so the root passes. With parent 0 in
    // the second name and 38 in the first, the result is 38.
    if (second && second.FileNameParent() >= kFirstUserParent) return second.FileNameParent();
    if (first && first.FileNameParent() >= kFirstUserParent) return first.FileNameParent();
    return source.FileNameParent();
}

// Times from the shown name, replaced by $STANDARD_INFORMATION's when it holds them, with its attributes; the
// attributes so far.
uint16_t SetTimesAndAttributes(MultiRecordFile& file, const AttributeRef& source, CNTFSFileProperties& p) {
    uint16_t attributes = (source.reader().le32(kFnFlags) & kFnFlagDirectory) ? kFileAttrDirectory : 0;
    FILETIME creation = TimeAt(source, kFnCreationTime), modification = TimeAt(source, kFnModificationTime),
             access = TimeAt(source, kFnAccessTime);
    if (const AttributeRef si = file.FindAttribute(kAttrStandardInformation, 0)) {
        // The value must have room for 40 bytes before its fields are read: with a value offset of
        // 24, the attribute must be at least 64 long. Otherwise the name's times stay.
        if ((si.length & 0xFFFF) >= static_cast<size_t>(si.ValueOffset()) + kSiTimesBytes) {
            creation = TimeAt(si, kSiCreationTime);
            modification = TimeAt(si, kSiModificationTime);
            access = TimeAt(si, kSiAccessTime);
            attributes |= static_cast<uint16_t>(si.StandardAttributes() & kStandardAttributeMask);
        }
    }
    p.SetTimes(creation, modification, access);
    return attributes;
}

// The unnamed $DATA attributes: a resident one gives the run list and the size at once; non-resident extents add
// their runs to runs, and the first extent gives the sizes. Compression and encryption flags join attributes.
std::unique_ptr<IDataRunList> ReadDataAttributes(MultiRecordFile& file, CNTFSFileProperties& p, NTFSRunList& runs,
                                                 int64_t& size, uint16_t& attributes) {
    for (int n = 0;; ++n) {
        size_t offset = 0;
        int64_t holder = -1;
        const AttributeRef data = file.FindAttribute(kAttrData, n, &offset, &holder);
        if (!data) break;
        // Named streams are skipped but still use up an index, so n must go on counting over all
        // $DATA attributes.
        if (data.IsNamed()) continue;
        if (data.Flags() & kAttrFlagCompressed) attributes |= kAttrCompressed;
        if (data.Flags() & kAttrFlagEncrypted) attributes |= kAttrEncrypted;
        if (!data.IsNonResident()) {
            uint32_t valueLength = 0;
            if (data.ResidentValue(valueLength) == nullptr) break;
            auto resident = std::make_unique<CResidentNTFSDataRunList>();
            // Resident data lies inside a FILE record, so its place is that record's sector, which
            // may be an extension's, plus a byte offset. An attribute at 336 with its value at 24
            // gives 360.
            resident->SetResidentRun(holder, static_cast<uint32_t>(offset + data.ValueOffset()));
            size = valueLength;
            return resident;
        }
        int64_t extentSize = -1, startVcn = -1;
        GetDataExtentRuns(data, extentSize, startVcn, runs);
        // size comes in as the $FILE_NAME size, which can lag behind the data. The larger one
        // wins: 0 against 5000 gives 5000, and 8000 against 5000 stays 8000. Later extents leave
        // it alone.
        if (startVcn == 0) size = size <= 0 ? extentSize : std::max(size, extentSize);
        // Sizes live in the first extent only; an initialised size above the data size is not believed.
        if (startVcn == 0 && extentSize >= 0 && data.InitializedSize() <= static_cast<uint64_t>(extentSize)) {
            p.SetInitializedSize(static_cast<int64_t>(data.InitializedSize()));
        }
    }
    return nullptr;
}

// The run list of the non-resident extents in VCN order (null for none); the first cluster is VCN 0's.
std::unique_ptr<IDataRunList> NonResidentRunList(NTFSRunList& runs, CNTFSFileProperties& p) {
    const int64_t firstCluster = runs.VcnToLcn(0);
    p.SetFirstCluster(firstCluster != -1 ? firstCluster : 0);
    // Extents may come from different records in any order, and DataRun carries no VCN: once
    // copied, a run's place in the list is all that tells its place in the file.
    runs.SortByVcn();
    if (runs.IsEmpty()) return nullptr;
    auto nonResident = std::make_unique<CNoneResidentNTFSDataRunList>();
    for (const NTFSRun& run : runs.Runs()) nonResident->AppendRun(DataRun{run.lcn, run.length});
    return nonResident;
}

}  // namespace

std::unique_ptr<CNTFSFileProperties> ParseFileRecord(MultiRecordFile& file, int64_t recordSector, int64_t& parent) {
    parent = -1;
    if (!file.IsValid()) return nullptr;
    const AttributeRef first = file.FindAttribute(kAttrFileName, 0);
    const AttributeRef second = file.FindAttribute(kAttrFileName, 1);
    // NTFS may store a short DOS name beside the long one. Of "REPORT~1.DOC" and a second, Win32
    // name "Report 2020.docx", the second is shown; in other cases the first is.
    const AttributeRef source = second && second.FileNameSpace() == kNameSpaceWin32 ? second : first;
    if (!source) return nullptr;
    const std::u16string wide = source.FileName();
    if (wide.empty()) return nullptr;
    // Set before the remaining steps, so parent can hold a number even when null is returned.
    parent = NamedParent(first, second, source);

    const std::string name = velta::Utf16ToNarrow(wide, "_");
    if (name.empty()) return nullptr;
    std::unique_ptr<CNTFSFileProperties> p(CreateNTFSFileProperties());
    p->SetName(name.data(), name.size());
    uint16_t attributes = SetTimesAndAttributes(file, source, *p);
    int64_t size = static_cast<int64_t>(source.reader().le64(kFnRealSize));
    p->SetRecordSector(recordSector);
    if (!IsInUseOrDirectory(file.BaseRecord(), file.BaseLength())) p->SetStateFlags(kStateDeleted);

    NTFSRunList runs;
    std::unique_ptr<IDataRunList> list = ReadDataAttributes(file, *p, runs, size, attributes);
    // Null from the call above means no resident data, and runs then holds whatever extents it
    // collected.
    if (!list) list = NonResidentRunList(runs, *p);
    if (list && !p->SetRunList(list.get())) return nullptr;
    // NTFS does not combine the two on one stream; encryption wins.
    if ((attributes & kAttrCompressed) && (attributes & kAttrEncrypted)) attributes &= ~kAttrCompressed;
    p->SetAttributes(attributes);
    p->SetFileSize(size);
    return p;
}

bool CheckDeletedFileHeader(const char* name, size_t nameLength, int64_t firstCluster, int64_t fileSize,
                            int64_t partitionStart, uint32_t sectorsPerCluster, IStorageDevice* device,
                            const CSearchedPartitionInfo& info) {
    LoadFileTypeTable();
    const RawFileType type = RawFileTypeFromName(nameLength, name);
    // Comes before the type test, so a file without a valid first cluster fails even when its type
    // needs no read.
    if (firstCluster < 0) return false;
    if (!HasHeaderCheck(type)) return true;
    // 128 bits keep the product from overflowing on a damaged cluster number. Cluster 1000 with 8
    // sectors per cluster and a partition at 2048 gives sector 10048.
    const __int128 sector = static_cast<__int128>(firstCluster) * sectorsPerCluster + partitionStart;
    if (sector < 0 || sector > static_cast<__int128>(partitionStart) + info.totalSectors) return false;
    uint8_t buffer[512];
    if (device == nullptr || !device->ReadSectors(buffer, static_cast<uint64_t>(sector), 1)) return false;
    return CheckFileHeaderByType(buffer, &info, type, static_cast<uint64_t>(fileSize));
}
