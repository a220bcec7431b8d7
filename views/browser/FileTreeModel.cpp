// The lazy folder model: one item a shown folder, made when its parent is first expanded.
#include "views/browser/FileTreeModel.h"

#include <algorithm>
#include <QBitmap>
#include <cstring>

#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "platform/AsciiCase.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"

namespace {

// Presents the folders under a root as items created one level at a time. SetRootNode makes the
// top items and, when a category filter is on, marks the folders worth showing; Shows consults
// those marks whenever children are listed. hasChildren tells a view whether a folder can be
// expanded, fetchMore then creates its items, and LocateNode drives the same fetching along a
// path. Indexes carry raw Item pointers, valid until the next SetRootNode, and items hold raw node
// pointers, so the nodes must live as long.
constexpr int kFolderStripBitmap = 357;
constexpr int kImageSize = 16;

// Compares folded bytes and lets the shorter name win a tie: "abc" comes before "ABCD". Bytes are
// compared unsigned, so those above 127 sort after ASCII and not before it as negative values.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(velta::FoldAsciiUpper(a[i]));
        const auto y = static_cast<unsigned char>(velta::FoldAsciiUpper(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

// A node without properties counts as having no flags and is treated as an ordinary folder.
uint16_t StateOf(const CFileNode* node) {
    const IFileProperties* p = node->GetProperties();
    return p != nullptr ? p->GetStateFlags() : 0;
}

}  // namespace

// One shown folder. Items are held by unique_ptr so that sorting or growing a list never moves
// them; indexes and the parent pointers of children rely on fixed addresses. A null parent means a
// top-level item.
struct FileTreeModel::Item {
    CFileNode* node = nullptr;
    Item* parent = nullptr;
    // Position in the parent's list or in m_top; it must match, because parent() and LocateNode
    // build indexes from it.
    int row = 0;
    bool fetched = false;
    bool sortChildren = true;  // false below a folder marked kStateUnsortedBelow
    int hasChildren = -1;       // unknown until asked
    std::vector<std::unique_ptr<Item>> children;
};

// The result also indexes m_images, so the enum's values must match the order of the cells in the
// strip.
FolderImage ChooseFolderImage(const CFileNode* node) {
    const uint16_t state = StateOf(node);
    if ((state & kStateTemp) != 0) return kImageTemporary;
    if ((state & kStateUnsortedBelow) != 0) return kImageUnknownState;
    if ((state & kStateDeleted) != 0) return kImageDeleted;
    if (node->IsFileSystemNode()) return kImageDrive;
    return kImageFolder;
}

std::string GetTreeLabel(const CFileNode* node) {
    const IFileProperties* p = node->GetProperties();
    std::string label = p != nullptr && p->GetName() != nullptr ? p->GetName() : "";
    if (node->IsFileSystemNode()) {
        // The cast relies on IsFileSystemNode answering true only for a CFileSystemNode. A null or
        // empty label adds no brackets.
        const char* volume = static_cast<const CFileSystemNode*>(node)->GetLabel();
        if (volume != nullptr && *volume != '\0') label += std::string(" (") + volume + ")";
    }
    return label;
}

FileTreeModel::FileTreeModel(QObject* parent) : QAbstractItemModel(parent) {
    QPixmap strip = velta::ui::LoadBitmapRes(kFolderStripBitmap);
    // Magenta is the strip's transparent colour.
    if (!strip.isNull()) strip.setMask(strip.createMaskFromColor(QColor(255, 0, 255)));
    for (int i = 0; i < 5; ++i) {
        // Cell i starts at i * 16, so image 3 is cut from x = 48. Without a strip the images stay
        // null and folders have no icon.
        if (!strip.isNull()) m_images[i] = strip.copy(i * kImageSize, 0, kImageSize, kImageSize);
    }
}

FileTreeModel::~FileTreeModel() = default;

void FileTreeModel::SetRootNode(CFileSystemNode* root, const CategoryFilter& flags) {
    // Clearing m_top frees the items that old indexes point to, so it must happen inside the
    // reset.
    beginResetModel();
    m_top.clear();
    m_matching.clear();
    m_root = root;
    m_flags = flags;
    if (m_root != nullptr) {
        // Runs after root and flags are set, as the pass reads both. With allFiles set it is
        // skipped, m_matching stays empty and Shows does not consult it.
        if (m_flags.allFiles == 0) MarkMatchingFolders();
        for (CFileNode* c = m_root->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            if (!c->IsDirectory()) continue;
            auto item = std::make_unique<Item>();
            item->node = c;
            item->row = static_cast<int>(m_top.size());
            m_top.push_back(std::move(item));
        }
    }
    endResetModel();
}

void FileTreeModel::MarkMatchingFolders() {
    // Post-order without recursion: a folder is marked once a file or a marked folder is found below it.
    struct Frame {
        CFileNode* folder;
        CFileNode* next;
        bool hit;
    };
    std::vector<Frame> stack{{m_root, m_root->GetFirstChild(), false}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == nullptr) {
            // Copied before the pop, which destroys the frame that top refers to.
            const bool hit = top.hit;
            if (hit) m_matching.insert(top.folder);
            stack.pop_back();
            // Passes the find one level up: a match in A/B marks B when its frame ends, then A
            // when its own does.
            if (!stack.empty() && hit) stack.back().hit = true;
            continue;
        }
        CFileNode* c = top.next;
        // Advanced before the push below, which may reallocate the stack and leave top dangling.
        top.next = c->GetNextSibling();
        // Subfolders are walked even after a hit, since each needs its own mark; only further file
        // tests are saved.
        if (c->IsDirectory()) {
            stack.push_back({c, c->GetFirstChild(), false});
        } else if (!top.hit && MatchesFileCategory(c->GetProperties(), m_flags)) {
            top.hit = true;
        }
    }
}

bool FileTreeModel::ContainsMatchingFile(const CFileNode* folder) const { return m_matching.count(folder) != 0; }

bool FileTreeModel::Shows(const CFileNode* folder) const {
    return folder->IsDirectory() && (m_flags.allFiles != 0 || ContainsMatchingFile(folder));
}

void FileTreeModel::Fetch(Item* item) const {
    if (item->fetched) return;
    item->fetched = true;
    for (CFileNode* c = item->node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        if (!Shows(c)) continue;
        auto child = std::make_unique<Item>();
        child->node = c;
        child->parent = item;
        // The setting is handed down. If M is marked, M's own children still follow M's inherited
        // setting, while the lists of its subfolders and everything deeper keep the node order.
        child->sortChildren = item->sortChildren && (StateOf(item->node) & kStateUnsortedBelow) == 0;
        item->children.push_back(std::move(child));
    }
    if (item->sortChildren) {
        // Labels are built once for each child instead of at every comparison.
        std::vector<std::pair<std::string, std::unique_ptr<Item>>> keyed;
        keyed.reserve(item->children.size());
        for (auto& c : item->children) keyed.emplace_back(GetTreeLabel(c->node), std::move(c));
        // Stable, so labels that differ only in ASCII case keep their sibling order.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return LessIgnoringCase(a.first, b.first); });
        for (size_t i = 0; i < keyed.size(); ++i) item->children[i] = std::move(keyed[i].second);
    }
    // Numbered after sorting, which changes the positions.
    for (size_t i = 0; i < item->children.size(); ++i) item->children[i]->row = static_cast<int>(i);
    item->hasChildren = item->children.empty() ? 0 : 1;
}

// Null stands for the invisible root, whose children are m_top.
FileTreeModel::Item* FileTreeModel::ItemOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Item*>(index.internalPointer()) : nullptr;
}

CFileNode* FileTreeModel::NodeAt(const QModelIndex& index) const {
    const Item* item = ItemOf(index);
    return item != nullptr ? item->node : nullptr;
}

QModelIndex FileTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    const Item* p = ItemOf(parent);
    const auto& list = p != nullptr ? p->children : m_top;
    if (static_cast<size_t>(row) >= list.size()) return {};
    return createIndex(row, 0, list[static_cast<size_t>(row)].get());
}

QModelIndex FileTreeModel::parent(const QModelIndex& child) const {
    const Item* item = ItemOf(child);
    if (item == nullptr || item->parent == nullptr) return {};
    return createIndex(item->parent->row, 0, item->parent);
}

// Counts only items already made, so an unfetched folder reports 0 rows while hasChildren may be
// true; the view fetches on that difference.
int FileTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    const Item* p = ItemOf(parent);
    return static_cast<int>(p != nullptr ? p->children.size() : m_top.size());
}

int FileTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool FileTreeModel::hasChildren(const QModelIndex& parent) const {
    Item* p = ItemOf(parent);
    if (p == nullptr) return !m_top.empty();
    if (p->hasChildren < 0) {
        // Asked for every visible row: answered by the first shown folder below, not by fetching them all.
        p->hasChildren = 0;
        for (CFileNode* c = p->node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            if (Shows(c)) {
                p->hasChildren = 1;
                break;
            }
        }
    }
    return p->hasChildren != 0;
}

bool FileTreeModel::canFetchMore(const QModelIndex& parent) const {
    const Item* p = ItemOf(parent);
    // The top level is complete after SetRootNode, so the root never has more to fetch.
    return p != nullptr && !p->fetched;
}

void FileTreeModel::fetchMore(const QModelIndex& parent) {
    Item* p = ItemOf(parent);
    if (p == nullptr || p->fetched) return;
    // Counted without keeping, so the rows are announced before they exist.
    int count = 0;
    // Must apply the same test as Fetch, or the announced range would not match the rows added:
    // three shown folders announce rows 0 to 2.
    for (CFileNode* c = p->node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) count += Shows(c) ? 1 : 0;
    // An empty range cannot be announced, as its last row would be -1, so the folder is just
    // recorded as fetched and childless.
    if (count == 0) {
        p->fetched = true;
        p->hasChildren = 0;
        return;
    }
    beginInsertRows(parent, 0, count - 1);
    Fetch(p);
    endInsertRows();
}

QVariant FileTreeModel::data(const QModelIndex& index, int role) const {
    const Item* item = ItemOf(index);
    if (item == nullptr) return {};
    switch (role) {
    case Qt::DisplayRole: return velta::ui::Qs(GetTreeLabel(item->node));
    case Qt::DecorationRole: return m_images[ChooseFolderImage(item->node)];
    case Qt::CheckStateRole: {
        const IFileProperties* p = item->node->GetProperties();
        const uint8_t check = p != nullptr ? p->GetCheckState() : kCheckNone;
        if (check == kCheckFull) return Qt::Checked;
        if (check == kCheckPartial) return Qt::PartiallyChecked;
        return Qt::Unchecked;
    }
    default: return {};
    }
}

Qt::ItemFlags FileTreeModel::flags(const QModelIndex& index) const {
    // Not user-checkable: a click on the box goes to the tree, which ticks the subtree behind the wait box.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QModelIndex FileTreeModel::LocateNode(const CFileNode* node) {
    if (node == nullptr || m_top.empty()) return {};
    if (m_top.front()->node == node) return index(0, 0);
    std::vector<const CFileNode*> chain;
    // Collects the path upwards, then reverses it: C inside B inside top folder A gives A, B, C. A
    // node outside this root ends at null, and its topmost ancestor matches no top item.
    for (const CFileNode* n = node; n != nullptr && n != m_root; n = n->GetParent()) chain.push_back(n);
    if (chain.size() < 2) return {};  // a top-level folder other than the first, or not under this root
    std::reverse(chain.begin(), chain.end());
    Item* item = nullptr;
    for (const auto& t : m_top) {
        if (t->node == chain.front()) item = t.get();
    }
    // Level 0 is the top item found above, so the descent starts at 1.
    for (size_t level = 1; item != nullptr && level < chain.size(); ++level) {
        const QModelIndex at = createIndex(item->row, 0, item);
        // Goes through fetchMore rather than Fetch so that attached views are told of the new
        // rows.
        if (!item->fetched) fetchMore(at);
        Item* next = nullptr;
        for (const auto& c : item->children) {
            if (c->node == chain[level]) next = c.get();
        }
        // Stays null when the filter hides the folder or the node is a file; the loop then ends
        // and an invalid index is returned.
        item = next;
    }
    return item != nullptr ? createIndex(item->row, 0, item) : QModelIndex();
}

