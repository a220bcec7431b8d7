// The folders of a found-file tree as a lazy Qt model: children are made and sorted when first fetched, check
// states are read from the nodes, and one pass per root marks the folders that hold a file of a chosen category.
#pragma once

#include <QAbstractItemModel>
#include <QPixmap>
#include <memory>
#include <unordered_set>
#include <vector>

#include "views/filters/CategoryFilter.h"

class CFileNode;
class CFileSystemNode;

// Images of the tree's folders, in the order of the picture strip.
enum FolderImage { kImageDrive = 0, kImageFolder = 1, kImageDeleted = 2, kImageUnknownState = 3, kImageTemporary = 4 };

// 8 first, then 0x10, then deleted, then a file-system root: the first that holds decides.
FolderImage ChooseFolderImage(const CFileNode* node);
// The node's name; a file-system root with a volume label adds " (label)".
std::string GetTreeLabel(const CFileNode* node);

class FileTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit FileTreeModel(QObject* parent = nullptr);
    ~FileTreeModel() override;

    // Rebuilds from the root's children (the partition roots, always shown, in the root's own order).
    void SetRootNode(CFileSystemNode* root, const CategoryFilter& flags);
    CFileSystemNode* RootNode() const { return m_root; }
    const CategoryFilter& Flags() const { return m_flags; }

    CFileNode* NodeAt(const QModelIndex& index) const;
    // The index of a folder node, fetching the levels above it; invalid when the tree does not show it. A
    // top-level folder other than the first is never found itself, only the folders below it.
    QModelIndex LocateNode(const CFileNode* node);
    // Whether the folder holds a file of a chosen category somewhere below it (the mark of the last pass).
    bool ContainsMatchingFile(const CFileNode* folder) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Item;
    Item* ItemOf(const QModelIndex& index) const;
    bool Shows(const CFileNode* folder) const;
    void MarkMatchingFolders();
    void Fetch(Item* item) const;

    CFileSystemNode* m_root = nullptr;
    CategoryFilter m_flags;
    std::unordered_set<const CFileNode*> m_matching;
    std::vector<std::unique_ptr<Item>> m_top;
    QPixmap m_images[5];
};
