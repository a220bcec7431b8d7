// Until the file page shows trees itself, the handed-over tree is held here for it.
#include "wizard/FileTreeHandOver.h"

#include "engine/model/CFileNode.h"
#include "wizard/CFileSelectController.h"
#include "wizard/ScanStateProgress.h"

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
    // The state with its tree is saved as the page shows it; the deleted-file mode keeps none.
    if (files->GetRecoveryMode() == kModeComplete || files->GetRecoveryMode() == kModeLost) SaveRecoveryStatesAsync(files);
}

CFileSystemNode* TreeOnFilePage() { return HeldTree().get(); }

void ReleaseTreeOnFilePage() { HeldTree().reset(); }
