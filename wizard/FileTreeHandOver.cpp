// Until the file page shows trees itself, the handed-over tree is held here for it.
#include "wizard/FileTreeHandOver.h"

#include "engine/model/CFileNode.h"
#include "wizard/CFileSelectController.h"

namespace {
FileTreeHandle<CFileSystemNode>& HeldTree() {
    static FileTreeHandle<CFileSystemNode> tree;
    return tree;
}
}  // namespace

void ShowTreeOnFilePage(IWizardPageController* previous, CFileSystemNode* root) {
    HeldTree().reset(root);
    CFileSelectController* files = CFileSelectController::GetInstance();
    files->SetPrevious(previous);
    files->Activate();
}

CFileSystemNode* TreeOnFilePage() { return HeldTree().get(); }

void ReleaseTreeOnFilePage() { HeldTree().reset(); }
