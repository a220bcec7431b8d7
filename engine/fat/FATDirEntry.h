// Views of FAT short, long-name and label entries and of exFAT directory entries, with their plausibility tests.
#pragma once

#include <cstdint>
#include <string>

// A view over one 32-byte FAT directory entry that the caller keeps alive.
class FATDirEntry {
public:
    FATDirEntry() = default;
    explicit FATDirEntry(const uint8_t* entry) : m_entry(entry) {}

    // Points the view at entry and answers IsValidEntry(false).
    bool Assign(const uint8_t* entry);
    const uint8_t* GetBytes() const { return m_entry; }

    bool IsDeleted() const;
    bool IsEndMarker() const;
    bool IsDirectory() const;
    bool IsLongNameEntry() const;
    bool IsVolumeLabel() const;
    uint8_t GetAttributes() const;
    uint32_t GetFirstCluster() const;
    uint16_t GetClusterHigh() const;
    uint32_t GetFileSize() const;

    bool HasName(const char name8[8], const char ext3[3]) const;
    bool IsDotEntry() const;
    bool IsDotDotEntry() const;

    bool IsValidEntry(bool strict) const;

    // The 8.3 name with trailing blanks dropped; a leading 0xE5 shows as '#'. A label joins its parts without a dot.
    void FormatShortName(std::string& out, bool asLabel) const;

    // The 13 characters of a long-name entry, up to the first 0.
    std::u16string GetLongNameUnits() const;
    bool GetLongNamePiece(std::string& out) const;

    uint16_t GetCreationTime() const;
    uint16_t GetCreationDate() const;
    uint16_t GetAccessDate() const;
    uint16_t GetModificationTime() const;
    uint16_t GetModificationDate() const;

private:
    const uint8_t* m_entry = nullptr;
};

// A view over one 32-byte exFAT directory entry; every test answers false for a null view.
class ExFATDirEntry {
public:
    ExFATDirEntry() = default;
    explicit ExFATDirEntry(const uint8_t* entry) : m_entry(entry) {}

    // Points the view at entry and answers IsKnownType.
    bool Assign(const uint8_t* entry);

    uint8_t GetTypeByte() const;
    bool IsKnownType() const;
    bool IsFile() const;
    bool IsDeletedFile() const;
    bool IsStreamExtension() const;
    bool IsDeletedStreamExtension() const;
    bool IsFileName() const;
    bool IsDeletedFileName() const;
    bool IsVolumeLabel() const;
    bool IsAllocationBitmap() const;
    bool IsUpcaseTable() const;

    uint32_t GetNameEntryCount() const;  // File entry: SecondaryCount − 1
    uint32_t GetNameLength() const;      // Stream Extension: NameLength
    uint32_t GetFirstCluster() const;
    bool HasDataCluster() const;
    bool IsDirectory() const;
    uint16_t GetFileAttributes() const;
    uint8_t GetFlags() const;
    uint64_t GetValidDataLength() const;
    uint16_t GetWord(size_t offset) const;

    bool AreTimesValid() const;
    bool GetLabel(std::string& out) const;
    // count characters of a File Name entry, up to the first 0; false when they hold a forbidden character.
    bool GetNameUnits(std::u16string& out, int count) const;
    bool GetNamePiece(std::string& out, int count) const;

private:
    const uint8_t* m_entry = nullptr;
};

// Byte 0 is not a blank and the extension bytes are printable and allowed in names.
bool HasValidShortNameChars(const uint8_t* entry);
// Not empty and free of " * / : < > ? \ |
bool IsValidLongName(const std::u16string& name);
// The same test on one exFAT piece; an empty piece passes.
bool IsValidExFATName(const std::u16string& piece);
// 2 ≤ value ≤ 0xFFFFFFF6.
bool IsValidClusterNumber(uint64_t value);
bool IsZeroEntry(const uint8_t* entry);

// A DOS date word with month 1..12 and day 1..31, or 0.
bool IsPlausibleDosDate(uint16_t date);
// A DOS time word with hours < 24, minutes < 60, seconds field < 30, or 0.
bool IsPlausibleDosTime(uint16_t time);
