// A FILE record held with its fix-up applied, and the metadata-file tests made on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "NtfsAttributes.h"

class FileRecordView {
public:
    // An empty view when the buffer is null or fails IsValidFileRecord; with copy set the view owns a copy.
    FileRecordView(uint8_t* buffer, size_t length, bool copy);
    ~FileRecordView();
    FileRecordView(const FileRecordView&) = delete;
    FileRecordView& operator=(const FileRecordView&) = delete;

    bool IsValid() const { return m_record != nullptr; }
    const uint8_t* Data() const { return m_record; }
    size_t Length() const { return m_length; }
    bool IsFixedUp() const { return m_fixedUp; }

    AttributeRef Find(uint32_t type, int n) const { return FindAttribute(m_record, m_length, type, n); }
    int Count(uint32_t type) const { return CountAttributes(m_record, m_length, type); }

private:
    uint8_t* m_record = nullptr;
    size_t m_length = 0;
    std::unique_ptr<uint8_t[]> m_owned;
    bool m_fixedUp = false;
};

// Index of the record's first name in the table of metadata files; -1 for none.
int GetSystemFileIndex(const FileRecordView& view);

// What GetSystemFileIndex and IsNamedSystemFile ask of a record, found once: the deep scan asks it of every record
// several times over.
struct RecordIdentity {
    bool hasName = false;  // the record has a $FILE_NAME
    std::u16string name;   // the first one's name
    int systemIndex = -1;  // GetSystemFileIndex
    bool hiddenSystem = false;

    // IsNamedSystemFile(view, name).
    bool IsNamedSystemFile(std::u16string_view wanted) const { return hiddenSystem && hasName && name == wanted; }
};
RecordIdentity IdentifyRecord(const FileRecordView& view);
// Hidden and system set in the first $STANDARD_INFORMATION, and the first name equal to name.
bool IsNamedSystemFile(const FileRecordView& view, std::u16string_view name);
bool IsSystemFile(const FileRecordView& view);
// The same test on a raw 1024-byte record (a view without copy).
bool IsNamedSystemFile(uint8_t* record, size_t length, std::u16string_view name);
