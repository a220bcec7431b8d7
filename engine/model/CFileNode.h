// The found-file tree: file and folder nodes, and the file-system nodes that carry geometry and check totals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FileSystemType.h"

class IFileProperties;
class IRSData;

inline constexpr uint32_t kFileSystemTypeUnknown = kFsUnknown;
inline constexpr size_t kVolumeDescriptionSize = 264;
inline constexpr size_t kMaxVolumeLabel = 40;
// Bytes 4..7 of the volume description hold this in a root built over the nodes of another tree.
inline constexpr uint32_t kVolumeDescriptionViewRoot = 2;

// Counters of a subtree; only files (no directory attribute) are counted.
struct FileStatistics {
    uint32_t files;
    uint32_t checkedFiles;
    uint64_t totalSize;
    uint64_t checkedSize;
    uint32_t compressedFiles;
    uint32_t checkedCompressedFiles;
    uint32_t encryptedFiles;
    uint32_t checkedEncryptedFiles;
    bool operator==(const FileStatistics&) const = default;
};
static_assert(sizeof(FileStatistics) == 40);

class CFileNode {
public:
    virtual ~CFileNode();
    CFileNode(const CFileNode&) = delete;
    CFileNode& operator=(const CFileNode&) = delete;

    virtual bool IsFileSystemNode() const { return false; }
    // Geometry of the nearest file-system node at or above this one; 0, 0 and false without one.
    virtual bool GetGeometry(int64_t* cluster0Sector, uint32_t* sectorsPerCluster) const;
    virtual uint32_t GetFileSystemType() const;
    virtual bool Save(IRSData*) { return true; }
    virtual bool Load(IRSData*) { return true; }

    CFileNode* GetParent() const { return parent; }
    CFileNode* GetFirstChild() const { return firstChild; }
    CFileNode* GetNextSibling() const { return nextSibling; }
    IFileProperties* GetProperties() const { return properties; }
    bool IsDirectory() const;
    // Walks the child chain.
    size_t CountChildren() const;

    // Children go to the front of the chain, so it lists them in reverse order of addition.
    void AddChild(CFileNode* child);
    // At the end of the chain instead; walks it.
    void AppendChild(CFileNode* child);
    // Unlinks child from parent's chain; false when it is not there. Nothing is freed.
    static bool RemoveChild(CFileNode* parent, CFileNode* child);

    // The node owns p from now on and deletes it with itself; properties it owned before go.
    void SetProperties(IFileProperties* p);
    void SetProperties(std::unique_ptr<IFileProperties> p);
    // The node shows properties that a node of another tree owns; that tree must outlive this node.
    void ShareProperties(IFileProperties* p);
    // Hands the properties the node owns to the caller; the node keeps none.
    std::unique_ptr<IFileProperties> TakeProperties();
    // Two nodes trade their properties, each with its ownership.
    void SwapProperties(CFileNode* other);
    // The tree builder's own; never saved, never owned.
    void* GetBuilderLink() const { return builderLink; }
    void SetBuilderLink(void* link) { builderLink = link; }

protected:
    CFileNode() = default;
    friend CFileNode* CreateFileNode();

private:
    CFileNode* parent = nullptr;
    CFileNode* firstChild = nullptr;
    CFileNode* nextSibling = nullptr;
    IFileProperties* properties = nullptr;             // what the node shows
    std::unique_ptr<IFileProperties> ownedProperties;  // the same, when the node owns them
    void* builderLink = nullptr;
};

class CFileSystemNode : public CFileNode {
public:
    ~CFileSystemNode() override = default;

    bool IsFileSystemNode() const override { return true; }
    bool GetGeometry(int64_t* cluster0Sector, uint32_t* sectorsPerCluster) const override;
    uint32_t GetFileSystemType() const override { return m_fileSystemType; }
    // 40 bytes of statistics (checked counters as 0), i64 cluster0Sector, u32 spc, u32 type, u32 label length,
    // the label bytes. The volume description is not stored.
    bool Save(IRSData* stream) override;
    bool Load(IRSData* stream) override;

    void SetGeometry(int64_t cluster0Sector, uint32_t sectorsPerCluster);
    void SetFileSystemType(uint32_t type) { m_fileSystemType = type; }
    bool GetVolumeBlob(void* out) const;
    bool SetVolumeBlob(const void* in);
    bool IsViewRoot() const;
    // Flips node's check state and keeps every folder state and every file-system node's totals consistent.
    bool ToggleCheck(CFileNode* node, bool onlySelf);
    int SetPropertiesMark(CFileNode* node, uint8_t mark);
    bool GetStatistics(FileStatistics* out) const;
    bool RecomputeStatistics();

    // Keeps at most 40 bytes; null clears the label.
    static void SetLabel(CFileSystemNode* node, const char* text);
    const char* GetLabel() const { return m_label.empty() ? nullptr : m_label.c_str(); }
    uint32_t GetLabelLength() const { return static_cast<uint32_t>(m_label.size()); }

private:
    CFileSystemNode();
    friend CFileSystemNode* CreateFileSystemNode();

    FileStatistics m_statistics{};
    uint8_t m_volumeDescription[kVolumeDescriptionSize] = {};
    int64_t m_cluster0Sector = 0;
    uint32_t m_sectorsPerCluster = 0;
    uint32_t m_fileSystemType = kFileSystemTypeUnknown;
    std::string m_label;
};

CFileNode* CreateFileNode();
CFileSystemNode* CreateFileSystemNode();

// Sets every folder of the subtree by the folder rule, bottom up; files keep their states.
bool UpdateDirectoryChecks(CFileNode* node);

// The folder rule: 0 with no children or none checked or partly checked, 2 when all are checked, else 1.
uint8_t FolderCheckState(const CFileNode* folder);

// Frees a found tree: every node, each with the properties it owns. Below a view root (bytes 4..7 of its volume
// description = 2) the nodes share their properties with the tree the view was copied from, which keeps them.
void FreeFileTree(CFileNode* root);
// Frees every node of the tree and the properties each owns.
void FreeFileTreeNodes(CFileNode* root);
// Frees one node that no tree links any more, with the properties it owns.
void FreeFileNode(CFileNode* node);

// An owning handle of a found tree: the tree goes with its properties when the handle does.
struct FileTreeDeleter {
    void operator()(CFileNode* root) const { FreeFileTree(root); }
};
template <typename Node = CFileNode>
using FileTreeHandle = std::unique_ptr<Node, FileTreeDeleter>;
// One breadth-first pass: an empty folder below the root goes; a folder emptied by that pass stays.
void PruneEmptyDirectories(CFileNode* root);
