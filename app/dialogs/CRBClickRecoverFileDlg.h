// The single-file recovery box of the file list's context menu: the file name, a percentage, the remaining time
// and a bar while the writer copies one file to the path the user chose; Abort cancels at once.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "app/controls/CButtonPlus.h"
#include "app/dialogs/SingleFileProgress.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/UiThread.h"
#include "res/dialogs/Dlg356RecoverFile.h"

class CFileNode;
class IFileRecoverCallback;
class IStorageDevice;

class CRBClickRecoverFileDlg : public velta::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::recover_file::kId;
    static constexpr int kRefreshMs = 500;

    CRBClickRecoverFileDlg(QWidget* parent, IStorageDevice* device, CFileNode* node, const std::string& targetPath);
    ~CRBClickRecoverFileDlg() override;

    // IDOK when the file was written, IDCANCEL when it failed (after the failure message) or was cancelled.
    int DoModal() { return DialogBase::DoModal(); }
    bool IsCancelled() const { return m_state.Cancelled(); }

    int Begin(uint64_t bytes);
    // What the callback forwards, from any thread.
    int OnFilesDone();
    int OnBytesDone(uint64_t n);
    int OnBytesUndone(uint32_t n);
    int OnCurrentFile(const char* name);
    int OnIsCancelled();
    void RefreshProgress();

protected:
    // The one place the copy starts: RecoverOneFile on a worker while this thread waits in its event loop.
    // Returns the writer's status (0 done, 1 failed, 2 cancelled).
    virtual int RunRecovery(IFileRecoverCallback* callback);

    bool OnInitDialog() override;
    bool OnCommand(int id) override;

    IStorageDevice* m_device;
    CFileNode* m_node;
    std::string m_targetPath;

private:
    void RefreshIfDue();

    SingleFileProgress m_state;
    mutable std::mutex m_nameLock;
    std::string m_fileName;
    velta::ui::ProgressCtrl m_progress;
    CButtonPlus m_abort;
    velta::ui::CoalescedUpdate m_update;
};
