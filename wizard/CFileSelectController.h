// Wizard page 7's controller: the tree shown, the checks of the target folder and the recovery run.
#pragma once

#include <string>
#include <vector>

#include "app/dialogs/ProgressTexts.h"
#include "engine/model/CFileNode.h"
#include "wizard/CWizardPageControllerBase.h"
#include "wizard/IFileSelectController.h"

class CFileSelectPage;
class IStorageDevice;

class CFileSelectController : public CWizardPageControllerBase<IFileSelectController> {
public:
    static CFileSelectController* GetInstance();

    void SetPage(CFileSelectPage* page) { m_page = page; }

    void Activate() override;
    void GoHome() override;
    void GoBack() override;
    void GoNext() override;
    int GetControllerType() override { return kControllerFileSelect; }
    int GetRecoveryMode() override { return ForwardRecoveryMode(); }
    SelectedDevice GetSelectedDevice() override { return ForwardSelectedDevice(); }
    void Reset() override;
    bool LoadState(IRSData* file, IDIRBuildCallback* progress) override;
    bool SaveState(IRSData* file, IDIRBuildCallback* progress) override;

    int GetToRecoverCount() override { return m_toRecover; }
    int GetRecoveredCount() override { return m_recovered; }
    std::string GetOutputFolder(int index) override;
    int GetOutputFolderCount() override { return static_cast<int>(m_outputFolders.size()); }
    // The files of the last recovery that failed, for the save result.
    const std::vector<RecoveryFailure>& GetFailures() const { return m_failures; }

    // The hand-over of every mode: the page shows the tree and owns it from here.
    void ShowFileTree(FileTreeHandle<CFileSystemNode> root);
    // The device the shown files are read from.
    IStorageDevice* GetSelectedStorageDevice();
    CFileSystemNode* Tree() const { return m_tree; }

private:
    CFileSelectController() = default;
    // Whether the chosen folder may take the recovery; each refusal has shown its message.
    bool AcceptTarget(const std::string& path);

    CFileSelectPage* m_page = nullptr;
    CFileSystemNode* m_tree = nullptr;  // the tree the page shows and owns
    int m_toRecover = 0;
    int m_recovered = 0;
    std::vector<std::string> m_outputFolders;
    std::vector<RecoveryFailure> m_failures;
};
