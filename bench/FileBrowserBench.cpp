// The file browser on a synthetic found tree of 1,000,000 nodes in 100,000 folders: setting the root, showing a
// folder of 300,000 files, ticking a 500,000-file subtree behind the wait box, and the root's totals against a
// brute-force count. Run by hand: QT_QPA_PLATFORM=offscreen bench/bench_file_browser
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/model/CFileNode.h"
#include "engine/model/CMyFileProperties.h"
#include "engine/model/IFileProperties.h"
#include "views/browser/CFileListCtrl.h"
#include "views/browser/CFileSelectCtrlContainer.h"
#include "views/browser/CFileTreeCtrl.h"

namespace {

// A small file record: the bench measures the views, not the size of a file system's properties.
class BenchProperties : public IFileProperties {
public:
    BenchProperties(std::string name, int64_t size, bool folder) : m_name(std::move(name)), m_size(size), m_folder(folder) {}
    uint32_t GetNameLength() const override { return static_cast<uint32_t>(m_name.size()); }
    // The pointer stays good for the object's life, as m_name is not changed after construction.
    const char* GetName() const override { return m_name.c_str(); }
    int64_t GetFileSize() const override { return m_size; }
    uint16_t GetAttributes() const override { return m_folder ? kAttrDirectory : kAttrArchive; }
    FILETIME* GetCreationTime(FILETIME* out) const override { return Put(out); }
    FILETIME* GetModificationTime(FILETIME* out) const override { return Put(out); }
    FILETIME* GetAccessTime(FILETIME* out) const override { return Put(out); }
    uint16_t GetStateFlags() const override { return 0; }
    uint8_t GetCheckState() const override { return m_check; }
    void SetCheckState(uint8_t s) override { m_check = s; }
    // The synthetic files have no data behind them, so there are no runs to describe.
    IDataRunList* CreateDataRunList() const override { return nullptr; }
    uint32_t GetValidFieldMask() const override { return 0xFF; }
    uint8_t GetMark() const override { return 0; }
    int SetMark(uint8_t) override { return 0; }
    bool Save(IRSData*) override { return false; }
    uint32_t GetFileSystemKind() const override { return kFileSystemKindFAT; }
    bool Load(IRSData*) override { return false; }

private:
    // Serves all three time getters: the same fixed value for each node, nothing written when out
    // is null, and the caller's pointer handed back.
    static FILETIME* Put(FILETIME* out) {
        if (out != nullptr) *out = 132539328000000000ULL;
        return out;
    }
    std::string m_name;
    int64_t m_size;
    bool m_folder;
    // The one field that changes after construction. Ticking in the tree lands here, and the
    // brute-force count in main reads it back.
    uint8_t m_check = 0;
};

// The properties are set before the node joins its parent, so the tree does not hold a node
// without them; main's walk reads GetProperties without a null check.
CFileNode* Add(CFileNode* parent, const std::string& name, int64_t size, bool folder) {
    CFileNode* n = CreateFileNode();
    n->SetProperties(new BenchProperties(name, size, folder));
    parent->AddChild(n);
    return n;
}

// Appended piece by piece: g++ 12 warns falsely (-Wrestrict) about "literal" + std::string at -O2.
std::string Name(const char* prefix, size_t n, const char* suffix = "") {
    std::string name(prefix);
    name.append(std::to_string(n)).append(suffix);
    return name;
}

double Ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Partition "P": "huge" with 300,000 files; "half" with 50,000 folders of 10 files (500,000); 49,998 more
    // folders of 4 files each (199,992). 1,000,000 nodes with the folders, roots and the spare files.
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    root->SetProperties(CreateMyFileProperties());
    CFileSystemNode* part = CreateFileSystemNode();
    part->SetProperties(new BenchProperties("P", 0, true));
    root->AddChild(part);
    // The root and the partition are already counted.
    size_t nodes = 2;
    // This clock also covers both RecomputeStatistics calls, so the printed build time includes
    // them.
    const auto built = std::chrono::steady_clock::now();
    CFileNode* huge = Add(part, "huge", 0, true);
    // Sizes run from 0 to 4999 and repeat 60 times, 749,850,000 bytes in all.
    for (int i = 0; i < 300000; ++i) Add(huge, Name("file", i, ".jpg"), i % 5000, false);
    CFileNode* half = Add(part, "half", 0, true);
    // The 300,000 files plus the folders huge and half, which brings the count to 300,004.
    nodes += 300002;
    for (int f = 0; f < 50000; ++f) {
        CFileNode* folder = Add(half, Name("d", f), 0, true);
        for (int i = 0; i < 10; ++i) Add(folder, Name("f", i, ".txt"), 100, false);
        // One folder and its 10 files; 50,000 rounds add 550,000 and bring the count to 850,004.
        nodes += 11;
    }
    // Adds whole groups of five while they fit: from 850,004 that is 29,999 folders, up to
    // 999,999. The loop after it fills the remainder with single files, here one, so the total is
    // exactly 1,000,000.
    for (int f = 0; nodes + 5 <= 1000000; ++f) {
        CFileNode* folder = Add(part, Name("other", f), 0, true);
        for (int i = 0; i < 4; ++i) Add(folder, Name("g", i, ".mp3"), 10, false);
        nodes += 5;
    }
    while (nodes < 1000000) Add(part, Name("spare", nodes++, ".bin"), 1, false);
    part->RecomputeStatistics();
    root->RecomputeStatistics();
    std::printf("tree: %zu nodes built in %.0f ms\n", nodes, Ms(built));

    // Declared after root, so it is destroyed first and its views do not outlive the nodes they
    // were given.
    CFileSelectCtrlContainer container;
    container.resize(900, 600);
    container.show();
    QApplication::processEvents();

    auto t = std::chrono::steady_clock::now();
    container.Tree()->SetRootNode(root.get());
    // Inside the timed span, so that work the call leaves in the event queue is measured too.
    QApplication::processEvents();
    std::printf("SetRootNode, all files: %.1f ms (goal < 1000)\n", Ms(t));

    CategoryFilter photos{};
    photos.allFiles = 0;
    container.Tree()->SetCategoryFilter(photos);
    // Started after the filter is set, so the figure covers SetRootNode and its events alone.
    t = std::chrono::steady_clock::now();
    container.Tree()->SetRootNode(root.get());
    QApplication::processEvents();
    std::printf("SetRootNode, categories (one marking pass): %.1f ms (goal < 1000)\n", Ms(t));
    // Puts the default filter back and sets the root again, untimed, so the later steps work on
    // the unfiltered tree.
    container.Tree()->SetCategoryFilter(CategoryFilter{});
    container.Tree()->SetRootNode(root.get());

    t = std::chrono::steady_clock::now();
    container.List()->ShowDirectory(part, huge);
    QApplication::processEvents();
    std::printf("ShowDirectory of 300,000 files: %.1f ms (goal < 200), %zu rows\n", Ms(t),
                container.List()->ShownNodes().size());

    FileTreeModel& model = container.Tree()->Model();
    const QModelIndex partAt = model.index(0, 0);
    // Rows below the partition are fetched on demand; without this call the search for half could
    // find no rows.
    model.fetchMore(partAt);
    QModelIndex halfAt;
    for (int r = 0; r < model.rowCount(partAt); ++r) {
        // Compares node pointers, so the search depends neither on row order nor on names. halfAt
        // stays invalid if no row matches.
        if (model.NodeAt(model.index(r, 0, partAt)) == half) halfAt = model.index(r, 0, partAt);
    }
    t = std::chrono::steady_clock::now();
    container.Tree()->Tree().expand(halfAt);
    QApplication::processEvents();
    std::printf("expanding a folder of 50,000 folders: %.1f ms\n", Ms(t));

    t = std::chrono::steady_clock::now();
    // half holds 500,000 files of 100 bytes, so ticking all of them comes to 50,000,000 bytes. No
    // events are processed afterwards: the figure is the call itself.
    container.Tree()->ToggleItemCheck(halfAt);
    std::printf("ticking the 500,000-file subtree behind the wait box: %.1f ms\n", Ms(t));

    FileStatistics s{};
    part->GetStatistics(&s);
    uint64_t files = 0, checked = 0, bytes = 0;
    // An explicit stack in place of recursion. The order of the visit does not matter, since only
    // sums are taken, and nothing is read from the kept statistics that are being checked.
    std::vector<const CFileNode*> stack{part};
    while (!stack.empty()) {
        const CFileNode* n = stack.back();
        stack.pop_back();
        for (const CFileNode* c = n->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) stack.push_back(c);
        const IFileProperties* p = n->GetProperties();
        // Folders are left out of the counts, but their children are already on the stack.
        if (p->IsDirectory()) continue;
        ++files;
        // The comma keeps the size under the same condition as the count, so both cover fully
        // ticked files only.
        if (p->GetCheckState() == kCheckFull) ++checked, bytes += static_cast<uint64_t>(p->GetFileSize());
    }
    FileStatistics top{};
    // Asked one level above the partition, to show that the ticks were carried up to the root as
    // well.
    root->GetStatistics(&top);
    const bool same = s.files == files && s.checkedFiles == checked && s.checkedSize == bytes &&
                      top.checkedFiles == checked && top.checkedSize == bytes;
    std::printf("root: %u ticked, %llu ticked bytes\n", top.checkedFiles, static_cast<unsigned long long>(top.checkedSize));
    std::printf("statistics: %u files, %u ticked, %llu ticked bytes; brute force %llu, %llu, %llu: %s\n", s.files,
                s.checkedFiles, static_cast<unsigned long long>(s.checkedSize), static_cast<unsigned long long>(files),
                static_cast<unsigned long long>(checked), static_cast<unsigned long long>(bytes), same ? "equal" : "DIFFERENT");
    // Only the statistics decide the exit code; the goals printed beside the times are not
    // enforced.
    return same ? 0 : 1;
}
