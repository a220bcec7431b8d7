// A window for scripts/screenshot: the file browser over a small synthetic tree, or the legend ("legend").
#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <cstring>

#include "BrowserTestSupport.h"
#include "views/browser/CAttributesStates.h"
#include "views/browser/CFileListCtrl.h"
#include "views/browser/CFileSelectCtrlContainer.h"
#include "views/browser/CFileTreeCtrl.h"

using namespace velta::test;

// Shows one window and runs until it is closed. The legend is a modal dialog whose result becomes
// the exit code. Otherwise a tree with deleted, compressed and encrypted entries is built first
// and then handed to the browser, which opens on the Photos folder.
int main(int argc, char** argv) {
    // The last argument 0 keeps a FONTCONFIG_FILE that the caller has already set.
    setenv("FONTCONFIG_FILE", VELTA_TEST_FONTCONFIG, 0);
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "legend") == 0) {
        CAttributesStates legend;
        return legend.DoModal();
    }
    // Declared before the browser and so destroyed after it, since the browser is given a plain
    // pointer to this tree.
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    CFileSystemNode* c = AddPartition(root.get(), "C", "DATA");
    CFileNode* photos = AddFolder(c, "Photos");
    AddFolder(c, "Deleted folder", kStateDeleted);
    AddFolder(c, "Lost folder", 0x10);
    AddFolder(AddFolder(c, "Music"), "Albums");
    AddFolder(c, "JPEG Graphics recovered from the memory card");
    AddFile(photos, "beach.jpg", 204800);
    AddFile(photos, "compressed.bmp", 4096, kAttrCompressed);
    AddFile(photos, "secret.png", 9000, kAttrEncrypted);
    AddFile(photos, "gone.gif", 1200, 0, kStateDeleted);
    AddFile(photos, "notes.txt", 300);
    c->RecomputeStatistics();
    c->ToggleCheck(photos->GetFirstChild(), false);
    CFileSelectCtrlContainer browser;
    browser.resize(900, 400);
    browser.setWindowTitle(QStringLiteral("File browser"));
    browser.show();
    browser.Tree()->SetRootNode(root.get());
    // Comes after SetRootNode, because the folder can be located only in a tree that the control
    // already has.
    browser.Tree()->Tree().LocateNodeInTree(photos);
    browser.List()->List().SortByColumn(1);  // by size, ascending: the arrow points up
    return app.exec();
}
