// The file list as one table model over the shown nodes: no item objects, every cell read from the node.
#pragma once

#include <QAbstractTableModel>
#include <string>
#include <vector>

class CFileNode;

class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FileListModel(const std::vector<CFileNode*>* nodes, QObject* parent = nullptr);

    // The vector was replaced or resorted.
    void Reset();
    CFileNode* NodeAt(int row) const;
    // The row of a listed node, -1 when it is not listed.
    int RowOf(const CFileNode* node) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const std::vector<CFileNode*>* m_nodes;
};

// Header text and width of a column.
std::string FileListColumnTitle(int column);
int FileListColumnWidth(int column);
// The text of a cell; empty when the node lacks the column's field.
std::string FileListCellText(const CFileNode* node, int column);
