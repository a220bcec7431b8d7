// Numbered rows over a folder's child chain.
#include "FolderRows.h"

#include "CFileNode.h"

// Copies a folder's child chain into a vector, so that a row number is an index, and leaves the
// reverse map to the first search by node.
FolderRows::FolderRows(const CFileNode* folder) {
    if (folder == nullptr) return;
    for (CFileNode* c = folder->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) m_children.push_back(c);
}

std::optional<size_t> FolderRows::RowOf(const CFileNode* child) const {
    // An empty map beside existing children means it has not been built yet.
    if (m_rows.empty() && !m_children.empty()) {
        m_rows.reserve(m_children.size());
        for (size_t row = 0; row < m_children.size(); ++row) m_rows.emplace(m_children[row], row);
    }
    const auto it = m_rows.find(child);
    if (it == m_rows.end()) return std::nullopt;
    return it->second;
}
