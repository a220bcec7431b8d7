// What the two single-file boxes (recover one file, load a preview) share: the writer's byte counts shown as a
// percentage, the remaining time and a bar, refreshed at most every half second, and Abort, which cancels at the
// writer's next callback. Each box adds its own look and status text.
#pragma once

#include <cstdint>
#include <string>

#include "app/controls/CButtonPlus.h"
#include "app/dialogs/SingleFileProgress.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/UiThread.h"

class CFileNode;
class IFileRecoverCallback;
class IStorageDevice;

class SingleFileCopyDlg : public velta::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 500;

    bool IsCancelled() const { return m_state.Cancelled(); }
    // The copy goes into this open file (one in memory) instead of the path, which then only names it.
    void SetTargetDescriptor(int fd) { m_descriptor = fd; }

    int Begin(uint64_t bytes);
    // What the callback forwards, from any thread.
    int OnFilesDone();
    int OnBytesDone(uint64_t n);
    int OnBytesUndone(uint32_t n);
    int OnIsCancelled();
    void RefreshProgress();

protected:
    struct Ids {
        int progress;
        int remaining;
        int percent;
    };
    SingleFileCopyDlg(int templateId, QWidget* parent, IStorageDevice* device, CFileNode* node, std::string path,
                      Ids ids);

    // The one place the copy starts: RecoverOneFile on a worker while this thread waits in its event loop.
    // Returns the writer's status (0 done, 1 failed, 2 cancelled).
    virtual int RunRecovery(IFileRecoverCallback* callback);
    // The box's own texts, on the window thread, each time the numbers are shown.
    virtual void ShowStatus() {}

    // Starts the counts at the file's size and runs the copy; on success shows 100%.
    int CopyFile(IFileRecoverCallback* callback);
    // Places the box over the centre of owner when it is on screen.
    void CentreOver(QWidget* owner);
    // A refresh when one is due: here on the window thread, queued from a worker.
    void RefreshIfDue();
    // Abort: the flag, the cancelling title, the button off.
    void Abort();

    IStorageDevice* m_device;
    CFileNode* m_node;
    std::string m_path;
    int m_descriptor = -1;
    SingleFileProgress m_state;
    velta::ui::ProgressCtrl m_progress;
    CButtonPlus m_abort;

private:
    Ids m_ids;
    velta::ui::CoalescedUpdate m_update;
};
