// Sort keys of the file list: a field's presence first, then its value.
#include "views/filters/FileListSort.h"

#include <algorithm>
#include <cstring>

#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "platform/AsciiCase.h"

namespace {

// <0, 0, >0 like lstrcmpi, with ASCII letters folded and other bytes compared as unsigned.
int CompareIgnoringCase(const std::string& a, const std::string& b) {
    // Only the common length is compared byte by byte; if that part is equal the shorter text goes
    // first, as "abc" before "abcd".
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Without the unsigned cast, bytes of UTF-8 letters from 0x80 up could be negative and
        // sort before ASCII.
        const auto x = static_cast<unsigned char>(velta::FoldAsciiUpper(a[i]));
        const auto y = static_cast<unsigned char>(velta::FoldAsciiUpper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A null name becomes an empty text, since a std::string must not be built from a null pointer.
std::string NameOf(const IFileProperties* p) {
    const char* name = p->GetName();
    return name != nullptr ? std::string(name) : std::string();
}

FILETIME TimeOf(const IFileProperties* p, int column) {
    FILETIME t = 0;
    if (column == kColumnModified) p->GetModificationTime(&t);
    if (column == kColumnCreated) p->GetCreationTime(&t);
    if (column == kColumnAccessed) p->GetAccessTime(&t);
    return t;
}

// <0, 0, >0 of two nodes that both have the column's field.
int CompareValues(const IFileProperties* a, const IFileProperties* b, int column) {
    switch (column) {
    case kColumnName: return CompareIgnoringCase(NameOf(a), NameOf(b));
    case kColumnType: return CompareIgnoringCase(NameExtension(NameOf(a)), NameExtension(NameOf(b)));
    case kColumnSize: {
        // Sizes are compared rather than subtracted, because a 64-bit difference may not fit the
        // int result.
        const auto x = static_cast<uint64_t>(a->GetFileSize());
        const auto y = static_cast<uint64_t>(b->GetFileSize());
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    // The three time columns land here; CompareFileNodes has already turned away columns that do
    // not exist.
    default: {
        const FILETIME x = TimeOf(a, column);
        const FILETIME y = TimeOf(b, column);
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    }
}

// A null node or one without properties counts as lacking the field, so CompareFileNodes reads
// properties only after both nodes passed this test.
bool HasField(const CFileNode* node, uint32_t bit) {
    const IFileProperties* p = node != nullptr ? node->GetProperties() : nullptr;
    return p != nullptr && (p->GetValidFieldMask() & bit) != 0;
}

}  // namespace

uint32_t ColumnValidBit(int column) {
    switch (column) {
    case kColumnName:
    // The type is cut out of the name, so it needs the same bit.
    case kColumnType: return kValidName;
    case kColumnSize: return kValidSize;
    case kColumnModified: return kValidModificationTime;
    case kColumnCreated: return kValidCreationTime;
    case kColumnAccessed: return kValidAccessTime;
    default: return 0;
    }
}

std::string NameExtension(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    // In "dir.d/readme" the last dot (3) lies before the slash (5) and belongs to the folder, so
    // there is no extension. "a.tar.gz" gives ".gz", and ".profile" is all extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return name.substr(dot);
}

std::string FileTypeText(const std::string& name) {
    const std::string ext = NameExtension(name);
    // The empty case is kept apart because substr(1) on an empty text throws. "a." has the
    // extension "." and gives an empty cell.
    return ext.empty() ? ext : ext.substr(1);
}

bool CompareFileNodes(const CFileNode* a, const CFileNode* b, int column, bool descending) {
    const uint32_t bit = ColumnValidBit(column);
    // Answering false for every pair makes all nodes equal, so a stable sort by an unknown column
    // changes nothing.
    if (bit == 0) return false;
    const bool hasA = HasField(a, bit);
    const bool hasB = HasField(b, bit);
    // Decided before descending is looked at, which keeps nodes without the field last in both
    // directions.
    if (!hasA || !hasB) return hasA && !hasB;
    const int c = CompareValues(a->GetProperties(), b->GetProperties(), column);
    // Descending tests c > 0 instead of negating c < 0: the negation would be true for equal keys
    // and break the strict order std::stable_sort requires.
    return descending ? c > 0 : c < 0;
}

void SortFileNodes(std::vector<CFileNode*>& nodes, int column, bool descending) {
    std::stable_sort(nodes.begin(), nodes.end(), [column, descending](const CFileNode* a, const CFileNode* b) {
        return CompareFileNodes(a, b, column, descending);
    });
}
