// Cells of the file list: texts gated by the valid-field bits, the check box, the type icon and the name colour.
#include "views/browser/FileListModel.h"

#include <QBrush>
#include <QColor>

#include "app/UiHelpers.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "views/browser/FileItemDelegate.h"
#include "views/filters/FileListSort.h"
#include "views/platform/ShellTypeInfo.h"

namespace {

// Serves the file list straight from a vector of nodes that the model only points to. A view's
// request reaches data, which finds the node by row, reads its properties and passes display text
// on to FileListCellText. Titles and widths come from one table indexed by column number, so its
// entries must keep the order of the column constants. No cell is cached here, but a changed
// vector still needs Reset so that views drop their old rows.
struct ColumnSpec {
    int title;  // string id
    int width;
};
constexpr ColumnSpec kColumns[kFileListColumnCount] = {
    {61331, 180}, {61332, 100}, {61333, 90}, {61334, 140}, {61335, 140}, {61336, 140},
};

const QColor kCompressedColour(0, 0, 255);
const QColor kEncryptedColour(0, 160, 0);

}  // namespace

std::string FileListColumnTitle(int column) {
    return column >= 0 && column < kFileListColumnCount ? velta::ui::LoadStr(kColumns[column].title) : std::string();
}

int FileListColumnWidth(int column) { return column >= 0 && column < kFileListColumnCount ? kColumns[column].width : 0; }

std::string FileListCellText(const CFileNode* node, int column) {
    const IFileProperties* p = node != nullptr ? node->GetProperties() : nullptr;
    const uint32_t bit = ColumnValidBit(column);
    // A field whose valid bit is clear is left blank and not read, so a size that is not known
    // does not appear as a number.
    if (p == nullptr || bit == 0 || (p->GetValidFieldMask() & bit) == 0) return {};
    // A std::string must not be built from a null pointer, so a missing name becomes an empty one.
    const std::string name = p->GetName() != nullptr ? p->GetName() : "";
    FILETIME t = 0;
    switch (column) {
    case kColumnName: return name;
    case kColumnSize: return FormatByteSize(p->GetFileSize());
    case kColumnType: return FileTypeText(name);
    case kColumnModified: return FormatFileTime(*p->GetModificationTime(&t));
    case kColumnCreated: return FormatFileTime(*p->GetCreationTime(&t));
    case kColumnAccessed: return FormatFileTime(*p->GetAccessTime(&t));
    default: return {};
    }
}

// Only the pointer is kept, so the vector must outlive the model.
FileListModel::FileListModel(const std::vector<CFileNode*>* nodes, QObject* parent)
    : QAbstractTableModel(parent), m_nodes(nodes) {}

void FileListModel::Reset() {
    // The reset makes views discard indexes and selection, whose row numbers belong to the old
    // order.
    beginResetModel();
    endResetModel();
}

CFileNode* FileListModel::NodeAt(int row) const {
    // An invalid index has row -1 and so gives null here, which data turns into an empty answer.
    return row >= 0 && static_cast<size_t>(row) < m_nodes->size() ? (*m_nodes)[static_cast<size_t>(row)] : nullptr;
}

int FileListModel::RowOf(const CFileNode* node) const {
    // A linear search, so its cost grows with the list; the first match wins if a node is listed
    // twice.
    for (size_t i = 0; i < m_nodes->size(); ++i) {
        if ((*m_nodes)[i] == node) return static_cast<int>(i);
    }
    return -1;
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    // Only the invisible root has rows; a count for a real cell would make the table look like a
    // tree.
    return parent.isValid() ? 0 : static_cast<int>(m_nodes->size());
}

int FileListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kFileListColumnCount; }

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    const CFileNode* node = NodeAt(index.row());
    const IFileProperties* p = node != nullptr ? node->GetProperties() : nullptr;
    if (p == nullptr) return {};
    const bool nameColumn = index.column() == kColumnName;
    switch (role) {
    case Qt::DisplayRole: return velta::ui::Qs(FileListCellText(node, index.column()));
    case Qt::CheckStateRole:
        if (!nameColumn) return {};
        // A partly ticked node shows a full tick here, since anything but kCheckNone counts as
        // checked.
        return p->GetCheckState() != kCheckNone ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        if (!nameColumn) return {};
        return velta::views::ShellTypeIcon(p->GetName() != nullptr ? p->GetName() : "");
    case Qt::ForegroundRole:
        if (!nameColumn) return {};
        // Compression is tested first, so a file with both attributes is drawn blue.
        if ((p->GetAttributes() & kAttrCompressed) != 0) return QBrush(kCompressedColour);
        if ((p->GetAttributes() & kAttrEncrypted) != 0) return QBrush(kEncryptedColour);
        return {};
    // Limited to the name column because the mark is laid over the type icon, which the other
    // columns lack.
    case FileItemDelegate::kDeletedRole: return nameColumn && (p->GetStateFlags() & kStateDeleted) != 0;
    default: return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return velta::ui::Qs(FileListColumnTitle(section));
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    // Boxes are ticked by the list itself, through the file model's propagation.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
