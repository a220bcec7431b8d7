// The children of one folder as numbered rows, for views that ask by row: built when a folder is shown, so a tree
// of a million files pays only for the folders on screen.
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

class CFileNode;

class FolderRows {
public:
    // Rows follow the folder's child chain; the tree must not change while the rows are in use.
    explicit FolderRows(const CFileNode* folder);

    size_t Count() const { return m_children.size(); }
    // Null past the last row.
    CFileNode* At(size_t row) const { return row < m_children.size() ? m_children[row] : nullptr; }
    // The row of a child of this folder; nothing for any other node.
    std::optional<size_t> RowOf(const CFileNode* child) const;

private:
    std::vector<CFileNode*> m_children;
    mutable std::unordered_map<const CFileNode*, size_t> m_rows;  // filled on the first RowOf
};
