// A FILE record held with its fix-up applied, and the metadata-file tests made on it.
#include "FileRecordView.h"

#include <cstring>

#include "NtfsFixup.h"

using namespace ntfs;

namespace {

// Holds the fix-up of a FILE record for as long as a view lives, and recognises metadata files by
// the record's first name and its hidden and system attributes. The constructor checks the header,
// applies the fix-up and checks the attributes; the destructor reverses the fix-up. A view made
// without copy works in the caller's buffer, which must outlive it and reads differently
// meanwhile.
struct SystemFileName {
    std::u16string_view name;
    int index;
};

// The index is stored rather than taken from the position: $Quota sits in slot 12 but has index
// 32.
constexpr SystemFileName kSystemFiles[] = {
    {u"$MFT", 0},     {u"$MFTMirr", 1}, {u"$LogFile", 2}, {u"$Volume", 3},   {u"$AttrDef", 4},
    {u".", 5},        {u"$Bitmap", 6},  {u"$Boot", 7},    {u"$BadClus", 8},  {u"$Secure", 9},
    {u"$UpCase", 10}, {u"$Extend", 11}, {u"$Quota", 32},  {u"$ObjId", 33},   {u"$Reparse", 34},
};

bool HiddenAndSystem(const FileRecordView& view) {
    const uint32_t attributes = view.Find(kAttrStandardInformation, 0).StandardAttributes();
    return (attributes & (kFileAttrHidden | kFileAttrSystem)) == (kFileAttrHidden | kFileAttrSystem);
}

int SystemFileIndexOfName(const std::u16string& name) {
    for (const SystemFileName& entry : kSystemFiles) {
        if (!name.empty() && name == entry.name) return entry.index;
    }
    return -1;
}

}  // namespace

// IsValidFileRecord, with the fix-up it applies kept for a record that passes rather than undone and made again.
FileRecordView::FileRecordView(uint8_t* buffer, size_t length, bool copy) {
    if (buffer == nullptr || !CheckFileRecordHeader(buffer, length)) return;
    uint8_t* record = buffer;
    if (copy) {
        m_owned.reset(new uint8_t[length]);
        std::memcpy(m_owned.get(), buffer, length);
        record = m_owned.get();
    }
    // A failed fix-up does not reject the record; the attribute check decides, and the flag only
    // records whether there is something to undo.
    const bool fixedUp = ApplyFixup(record, length);
    if (!CheckAllAttributes(record, length)) {
        // Has to come before the reset, because record may point into m_owned.
        if (fixedUp) UndoFixup(record, length);
        m_owned.reset();
        return;
    }
    m_record = record;
    m_length = length;
    m_fixedUp = fixedUp;
}

FileRecordView::~FileRecordView() {
    if (m_fixedUp) UndoFixup(m_record, m_length);
}

int GetSystemFileIndex(const FileRecordView& view) {
    // An extension record never gets an index, even if it carries a matching name.
    if (!view.IsValid() || IsExtensionRecord(view.Data(), view.Length())) return -1;
    const AttributeRef fileName = view.Find(kAttrFileName, 0);
    if (!fileName) return -1;
    return SystemFileIndexOfName(fileName.FileName());
}

// For an extension record the name and hiddenSystem are still filled in; only systemIndex stays
// -1.
RecordIdentity IdentifyRecord(const FileRecordView& view) {
    RecordIdentity identity;
    if (!view.IsValid()) return identity;
    const AttributeRef fileName = view.Find(kAttrFileName, 0);
    identity.hasName = static_cast<bool>(fileName);
    if (identity.hasName) identity.name = fileName.FileName();
    if (identity.hasName && !IsExtensionRecord(view.Data(), view.Length())) {
        identity.systemIndex = SystemFileIndexOfName(identity.name);
    }
    identity.hiddenSystem = HiddenAndSystem(view);
    return identity;
}

// Unlike GetSystemFileIndex, this does not turn extension records away.
bool IsNamedSystemFile(const FileRecordView& view, std::u16string_view name) {
    if (!view.IsValid() || !HiddenAndSystem(view)) return false;
    const AttributeRef fileName = view.Find(kAttrFileName, 0);
    return fileName && fileName.FileName() == name;
}

bool IsSystemFile(const FileRecordView& view) { return GetSystemFileIndex(view) != -1 && HiddenAndSystem(view); }

bool IsNamedSystemFile(uint8_t* record, size_t length, std::u16string_view name) {
    const FileRecordView view(record, length, false);
    return IsNamedSystemFile(view, name);
}
