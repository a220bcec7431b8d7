// The file list's columns: their texts' sources, the field each needs, and the order of a sort by each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CFileNode;

enum FileListColumn : int {
    kColumnName = 0,
    kColumnSize = 1,
    kColumnType = 2,
    kColumnModified = 3,
    kColumnCreated = 4,
    kColumnAccessed = 5,
    kFileListColumnCount = 6,
};

// The valid-field bit a column's cell needs; 0 for a column that does not exist.
uint32_t ColumnValidBit(int column);

// The extension as _splitpath gives it: from the last dot of the name on, with the dot; empty without a dot.
std::string NameExtension(const std::string& name);
// The "File Type" cell: the extension without its dot.
std::string FileTypeText(const std::string& name);

// Whether a goes before b in a sort by the column (descending or not). Nodes that lack the column's field go after
// every node that has it, in either direction, and are equal among themselves, so this is a strict weak order
// whatever the fields hold. Names and extensions compare with ASCII case ignored.
bool CompareFileNodes(const CFileNode* a, const CFileNode* b, int column, bool descending);

// A stable sort by CompareFileNodes: equal keys keep their order.
void SortFileNodes(std::vector<CFileNode*>& nodes, int column, bool descending);
