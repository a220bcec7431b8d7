// The box shown while a found file is written to a temporary file for its preview: "Loading file...", a
// percentage, the remaining time and a bar; Abort cancels the copy, the close button only closes the box.
#pragma once

#include <QImage>
#include <string>

#include "app/controls/CButtonPlus.h"
#include "app/dialogs/SingleFileProgress.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/UiThread.h"
#include "res/dialogs/Dlg303PreviewLoading.h"

class CFileNode;
class IFileRecoverCallback;
class IStorageDevice;

class CPreviewLoadingDlg : public velta::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::preview_loading::kId;
    static constexpr int kRefreshMs = 500;

    CPreviewLoadingDlg(QWidget* parent, IStorageDevice* device, CFileNode* node, const std::string& tempPath);
    ~CPreviewLoadingDlg() override;

    // IDOK when the temporary file was written; IDCANCEL when it failed (after the message), was aborted, or the
    // box was closed (the copy still runs to its end first).
    int DoModal() { return DialogBase::DoModal(); }
    bool IsCancelled() const { return m_state.Cancelled(); }

    int Begin(uint64_t bytes);
    // What the callback forwards, from any thread.
    int OnFilesDone();
    int OnBytesDone(uint64_t n);
    int OnBytesUndone(uint32_t n);
    int OnCurrentFile();
    int OnIsCancelled();
    void RefreshProgress();

protected:
    // The one place the copy starts: RecoverOneFile on a worker while this thread waits in its event loop.
    // Returns the writer's status (0 done, 1 failed, 2 cancelled).
    virtual int RunRecovery(IFileRecoverCallback* callback);

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnEraseBackground(QPainter& painter) override;

    IStorageDevice* m_device;
    CFileNode* m_node;
    std::string m_tempPath;

private:
    void RefreshIfDue();

    SingleFileProgress m_state;
    bool m_closed = false;
    velta::ui::ProgressCtrl m_progress;
    CButtonPlus m_abort;
    CButtonPlus m_close;
    QImage m_background;
    QImage m_titleImage;
    velta::ui::CoalescedUpdate m_update;
};
