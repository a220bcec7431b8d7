// What every node of the found-file tree answers about its file: name, size, times, flags, checks and runs.
#pragma once

#include <cstdint>
#include <string_view>

#include "FileTime.h"

class IDataRunList;
class IRSData;

// Windows attribute bits as the source file system stores them.
inline constexpr uint16_t kAttrReadOnly = 0x01;
inline constexpr uint16_t kAttrHidden = 0x02;
inline constexpr uint16_t kAttrSystem = 0x04;
inline constexpr uint16_t kAttrDirectory = 0x10;
inline constexpr uint16_t kAttrArchive = 0x20;
inline constexpr uint16_t kAttrSparse = 0x200;
inline constexpr uint16_t kAttrCompressed = 0x800;
inline constexpr uint16_t kAttrEncrypted = 0x4000;

inline constexpr uint16_t kStateDeleted = 1;
inline constexpr uint16_t kStateLost = 2;
inline constexpr uint16_t kStateCrossLink = 4;
inline constexpr uint16_t kStateTemp = 8;
// A folder whose children keep the order they were found in, shown with the unknown-state picture: the
// "Raw Files" root.
inline constexpr uint16_t kStateUnsortedBelow = 0x10;

inline constexpr uint8_t kCheckNone = 0;
inline constexpr uint8_t kCheckPartial = 1;
inline constexpr uint8_t kCheckFull = 2;

inline constexpr uint32_t kValidName = 0x01;
inline constexpr uint32_t kValidSize = 0x02;
inline constexpr uint32_t kValidAttributes = 0x04;
inline constexpr uint32_t kValidCreationTime = 0x08;
inline constexpr uint32_t kValidModificationTime = 0x10;
inline constexpr uint32_t kValidAccessTime = 0x20;
inline constexpr uint32_t kValidStateFlags = 0x40;

enum FileSystemKind : uint32_t {
    kFileSystemKindNTFS = 0,
    kFileSystemKindFAT = 1,
    kFileSystemKindExt2 = 2,
    kFileSystemKindRAW = 3,
    kFileSystemKindRoot = 4,
};

class IFileProperties {
public:
    virtual ~IFileProperties() = default;
    virtual uint32_t GetNameLength() const = 0;
    virtual const char* GetName() const = 0;  // UTF-8 bytes as found, NUL-terminated
    virtual int64_t GetFileSize() const = 0;
    virtual uint16_t GetAttributes() const = 0;
    virtual FILETIME* GetCreationTime(FILETIME* out) const = 0;
    virtual FILETIME* GetModificationTime(FILETIME* out) const = 0;
    virtual FILETIME* GetAccessTime(FILETIME* out) const = 0;
    virtual uint16_t GetStateFlags() const = 0;
    virtual uint8_t GetCheckState() const = 0;
    virtual void SetCheckState(uint8_t state) = 0;
    // A new list rebuilt from the stored runs, or null; the caller deletes it.
    virtual IDataRunList* CreateDataRunList() const = 0;
    virtual uint32_t GetValidFieldMask() const = 0;
    virtual uint8_t GetMark() const = 0;
    virtual int SetMark(uint8_t mark) = 0;
    virtual bool Save(IRSData* stream) = 0;
    virtual uint32_t GetFileSystemKind() const = 0;
    virtual bool Load(IRSData* stream) = 0;

    bool IsDirectory() const { return (GetAttributes() & kAttrDirectory) != 0; }
    // The name as the windows show it: up to its terminator, which the stored length of a carved file's name
    // counts.
    std::string_view NameText() const {
        const char* name = GetName();
        return name != nullptr ? std::string_view(name) : std::string_view();
    }
};

// u32 kind, then the object's own record; the result of its Save.
bool SaveFileProperties(IRSData* stream, IFileProperties* properties);
// A new object of the stored kind, or null for an unknown kind (only the 4 kind bytes consumed) or a record
// that does not load. Stream exceptions are logged and passed on.
IFileProperties* LoadFileProperties(IRSData* stream);
