// The slice manager's table and its rules.
#include "views/diskimage/CSliceTable.h"

#include <algorithm>

#include "storage/image/ImageHeader.h"
#include "views/diskimage/SliceListFile.h"

namespace {

// More rows than any image could have slices only come from a list that is not one.
constexpr size_t kMaxRows = 4096;

}  // namespace

void CSliceTable::Clear() {
    m_rows.clear();
    m_keys.clear();
    m_listed = 0;
}

void CSliceTable::Load(const std::string& listPath) {
    Clear();
    m_listPath = listPath;
    SliceListLines list;
    if (!ReadSliceListLines(listPath, list)) return;
    // The line index becomes the slice number, so slices count from 0. Whether a slice opens is
    // tested once here and kept as its state, which later steps read instead of the file.
    for (size_t i = 0; i < list.lines.size() && i < kMaxRows; ++i) {
        // A relative name is the image's own; the list is rewritten with the full path.
        const std::string path = ListedSlicePath(listPath, list.lines[i]);
        const int slice = static_cast<int>(i);
        // Assignment overwrites an earlier entry of the same name. Remove leaves this map alone,
        // which is how Add can still recognise a slice whose row is gone.
        m_keys[GetFileNamePart(path)] = slice;
        ++m_listed;
        m_rows.push_back({slice, std::to_string(slice), SliceFileOpens(path) ? kSliceValid : kSliceInvalid, path});
    }
}

bool CSliceTable::AllSlicesValid() const {
    // The count catches slices removed from the end: with 0, 1, 2 listed and 2 removed, rows 0 and
    // 1 still sit at their own index and only 2 against 3 shows the gap.
    if (static_cast<int>(m_rows.size()) != m_listed) return false;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].slice != static_cast<int>(i) || m_rows[i].state != kSliceValid) return false;
    }
    return true;
}

// Only the file name is compared, so a slice may be picked from another folder; -1 means the list
// has no such name.
int CSliceTable::RecordedSlice(const std::string& picked) const {
    const std::string name = GetFileNamePart(picked);
    if (name.empty()) return -1;
    const auto it = m_keys.find(name);
    return it == m_keys.end() ? -1 : it->second;
}

bool CSliceTable::HasSlice(int slice) const {
    return std::any_of(m_rows.begin(), m_rows.end(), [slice](const SliceRow& r) { return r.slice == slice; });
}

CSliceTable::Pick CSliceTable::Locate(int row, const std::string& picked) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return Pick::Ignored;
    // The row is a position, not a slice number: after slice 1 is removed, row 1 holds slice 2. An
    // unlisted name gives -1, which matches no row.
    if (RecordedSlice(picked) != m_rows[row].slice) return Pick::Ignored;
    if (!SliceFileOpens(picked)) return Pick::Unopenable;
    m_rows[row].state = kSliceValid;
    m_rows[row].location = picked;
    return Pick::Done;
}

CSliceTable::Pick CSliceTable::Add(const std::string& picked) {
    const int slice = RecordedSlice(picked);
    if (slice < 0 || HasSlice(slice)) return Pick::Ignored;
    if (!SliceFileOpens(picked)) return Pick::Unopenable;
    // Rows stay in ascending slice order, which AllSlicesValid and Save depend on. Adding 2 to
    // rows 0, 1, 3 inserts it before 3; with no larger slice it goes to the end.
    const auto at = std::find_if(m_rows.begin(), m_rows.end(), [slice](const SliceRow& r) { return r.slice > slice; });
    m_rows.insert(at, {slice, std::to_string(slice), kSliceValid, picked});
    return Pick::Done;
}

bool CSliceTable::Remove(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return false;
    m_rows.erase(m_rows.begin() + row);
    return true;
}

bool CSliceTable::Save(std::string& why) const {
    if (!AllSlicesValid()) {
        why = "A slice is missing from the table";
        return false;
    }
    std::vector<std::string> paths;
    for (const SliceRow& r : m_rows) paths.push_back(r.location);
    return WriteSliceListAtomically(m_listPath, paths, why);
}
