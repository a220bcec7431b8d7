// Assembles long names and exFAT entry sets into the fields of one file.
#include "FATEntrySet.h"

#include "FATDirEntry.h"
#include "FatFormat.h"
#include "platform/Utf16.h"
#include "engine/model/CFATFileProperties.h"

using namespace fatfmt;

namespace {

// The longest name 20 long-name entries can hold; a damaged run of more is cut, keeping the start of the name.
constexpr size_t kMaxLongNameUnits = 260;
constexpr uint32_t kMaxExFatNameEntries = 17;
constexpr uint32_t kMaxExFatNameLength = 255;
constexpr uint32_t kMinSetBytes = 3 * kEntryBytes;

}  // namespace

void ReadFATShortEntry(const uint8_t* shortEntry, const std::string& name, FATEntrySetFields& out) {
    FATDirEntry e(shortEntry);
    out.name = name;
    out.fileSize = e.GetFileSize();
    out.attributes = e.GetAttributes();
    out.creationDate = e.GetCreationDate();
    out.creationTime = e.GetCreationTime();
    out.modificationDate = e.GetModificationDate();
    out.modificationTime = e.GetModificationTime();
    out.accessDate = e.GetAccessDate();
    out.accessTime = 0;
    out.deleted = e.IsDeleted();
    out.allocationFlags = 1;
}

namespace {

// The checksum that each long-name entry of a set carries, over the 11 name bytes of its short entry as stored.
uint8_t ShortNameChecksum(const uint8_t* shortEntry) {
    uint8_t sum = 0;
    for (size_t i = 0; i < 11; ++i) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + shortEntry[i]);
    return sum;
}

// Follows the long-name entries of a live set: the name counts only when its pieces run from the one flagged
// last down to 1 with one checksum. A set split across clusters whose link is lost, or pieces left over from
// another name, then give the short name as Windows shows it, not a name cut short.
class LongNameChain {
public:
    void Add(const uint8_t* entry, const std::u16string& units) {
        const uint8_t ordinal = entry[kLfnOrdinal];
        const uint8_t number = ordinal & static_cast<uint8_t>(~kLfnLastPiece);
        if (ordinal != kDeletedMark && (ordinal & kLfnLastPiece) != 0 && number >= 1 && number <= kLfnMaxOrdinal) {
            m_name = units;
            m_next = number - 1;
            m_checksum = entry[kLfnChecksum];
            m_open = true;
        } else if (m_open && m_next > 0 && ordinal == m_next && entry[kLfnChecksum] == m_checksum) {
            m_name.insert(0, units);
            --m_next;
        } else {
            m_open = false;
        }
    }
    // The name when the chain is whole and belongs to shortEntry.
    bool Belongs(const uint8_t* shortEntry) const {
        return m_open && m_next == 0 && m_checksum == ShortNameChecksum(shortEntry);
    }
    const std::u16string& Name() const { return m_name; }

private:
    std::u16string m_name;
    uint8_t m_next = 0;
    uint8_t m_checksum = 0;
    bool m_open = false;
};

}  // namespace

bool ReadFATEntrySet(const uint8_t* entries, uint32_t length, FATEntrySetFields& out) {
    if (entries == nullptr) return false;
    // A deleted set's first bytes (its ordinals and the short name's first byte) are overwritten: it takes every
    // piece before its short entry.
    std::u16string anyPieces;
    bool hasLongName = false;
    LongNameChain chain;
    for (uint32_t offset = 0; offset + kEntryBytes <= length; offset += kEntryBytes) {
        FATDirEntry e(entries + offset);
        if (e.IsLongNameEntry()) {
            const std::u16string units = e.GetLongNameUnits();
            // Pieces are stored last piece first.
            anyPieces.insert(0, units);
            if (anyPieces.size() > kMaxLongNameUnits) anyPieces.resize(kMaxLongNameUnits);
            chain.Add(entries + offset, units);
            hasLongName = true;
            continue;
        }
        const std::u16string* longName = nullptr;
        if (e.IsDeleted()) {
            if (hasLongName) longName = &anyPieces;
        } else if (chain.Belongs(entries + offset)) {
            longName = &chain.Name();
        }
        std::string name;
        if (longName != nullptr && IsValidLongName(*longName)) name = velta::Utf16ToNarrow(*longName);
        // A long name that cannot be stored would leave the file nameless: the short name stands in.
        if (name.empty() || name.size() > kFATMaxNameLength) e.FormatShortName(name, false);
        if (name.empty()) return false;
        ReadFATShortEntry(entries + offset, name, out);
        out.entryOffset = offset;
        return true;
    }
    return false;
}

namespace {

bool TryExFATSetAt(const uint8_t* entries, uint32_t length, uint32_t p, FATEntrySetFields& out) {
    ExFATDirEntry file(entries + p);
    const bool deleted = file.IsDeletedFile();
    if (!file.IsFile() && !deleted) return false;
    const uint32_t n = file.GetNameEntryCount();
    if (!file.AreTimesValid() || n < 1 || n > kMaxExFatNameEntries) return false;
    out.attributes = file.GetFileAttributes();
    out.creationTime = file.GetWord(kExFileCreationTime);
    out.creationDate = file.GetWord(kExFileCreationDate);
    out.modificationTime = file.GetWord(kExFileModificationTime);
    out.modificationDate = file.GetWord(kExFileModificationDate);
    out.accessTime = file.GetWord(kExFileAccessTime);
    out.accessDate = file.GetWord(kExFileAccessDate);

    if (p + 2 * kEntryBytes > length) return false;
    ExFATDirEntry stream;
    if (!stream.Assign(entries + p + kEntryBytes)) return false;
    if (deleted ? !stream.IsDeletedStreamExtension() : !stream.IsStreamExtension()) return false;
    const uint32_t nameLength = stream.GetNameLength();
    if (nameLength < 1 || nameLength > kMaxExFatNameLength || stream.GetValidDataLength() == 0 ||
        stream.GetFirstCluster() < 4)
        return false;
    out.allocationFlags = stream.GetFlags();
    out.fileSize = static_cast<int64_t>(stream.GetValidDataLength());
    out.firstCluster = stream.GetFirstCluster();

    std::u16string name;
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t at = p + (2ull + i) * kEntryBytes;
        if (at + kEntryBytes > length) return false;
        ExFATDirEntry piece;
        if (!piece.Assign(entries + at)) return false;
        if (deleted ? !piece.IsDeletedFileName() : !piece.IsFileName()) return false;
        std::u16string units;
        if (!piece.GetNameUnits(units, static_cast<int>(kExNameUnitsPerEntry))) return false;
        if (i + 1 == n) {
            const int64_t expected = static_cast<int64_t>(nameLength) - 15ll * (n - 1);
            if (expected < 1 || expected > 15 || static_cast<int64_t>(units.size()) != expected) return false;
        }
        name += units;
    }
    out.name = velta::Utf16ToNarrow(name);
    if (out.name.empty() || out.name.size() > kFATMaxNameLength) return false;
    out.deleted = deleted;
    out.entryOffset = p;
    return true;
}

}  // namespace

bool ReadExFATEntrySet(const uint8_t* entries, uint32_t length, FATEntrySetFields& out) {
    if (entries == nullptr || length < kMinSetBytes) return false;
    for (uint32_t p = 0; p + kEntryBytes <= length; p += kEntryBytes) {
        if (TryExFATSetAt(entries, length, p, out)) return true;
    }
    return false;
}

CFATFileProperties* MakeFATFileProperties(const FATEntrySetFields& f) {
    CFATFileProperties* p = CreateFATFileProperties();
    if (p == nullptr) return nullptr;
    if (!p->SetName(f.name.c_str(), f.name.size())) {
        delete p;
        return nullptr;
    }
    p->SetFileSize(f.fileSize);
    p->SetAttributes(f.attributes);
    p->SetCreationTime(f.creationDate, f.creationTime);
    p->SetModificationTime(f.modificationDate, f.modificationTime);
    p->SetAccessTime(f.accessDate, f.accessTime);
    p->SetStateFlags(f.deleted ? kStateDeleted : 0);
    p->SetAllocationFlags(f.allocationFlags);
    p->SetCheckState(0);
    p->SetMark(0);
    return p;
}

CFATFileProperties* MakeFATFileProperties(const char* name, const uint8_t* shortEntry) {
    if (name == nullptr || shortEntry == nullptr) return nullptr;
    FATEntrySetFields f;
    ReadFATShortEntry(shortEntry, name, f);
    return MakeFATFileProperties(f);
}

CFATFileProperties* ParseFATEntrySet(const uint8_t* entries, uint32_t length) {
    FATEntrySetFields f;
    return ReadFATEntrySet(entries, length, f) ? MakeFATFileProperties(f) : nullptr;
}

CFATFileProperties* ParseExFATEntrySet(const uint8_t* entries, uint32_t length) {
    FATEntrySetFields f;
    if (!ReadExFATEntrySet(entries, length, f)) return nullptr;
    CFATFileProperties* p = MakeFATFileProperties(f);
    if (p != nullptr) p->SetFirstCluster(f.firstCluster);
    return p;
}
