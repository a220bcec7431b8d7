// The recovery progress: a modal window that copies every ticked file of the ticked partitions into the chosen
// folder from inside its own initialisation, with counts, sizes, times, a bar and a Cancel that asks first. The
// writer's callbacks arrive on its worker: they only store numbers and ask the window thread for a refresh.
#pragma once

#include <QImage>
#include <QRect>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "app/controls/CButtonPlus.h"
#include "app/dialogs/CollapsibleDetails.h"
#include "app/dialogs/ProgressTexts.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/UiThread.h"
#include "res/dialogs/Dlg134Recovering.h"

class CFileSystemNode;
class IFileRecoverCallback;
class IStorageDevice;

class CRecoveringDlg : public velta::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::recovering::kId;
    static constexpr int kRefreshMs = 1000;
    static constexpr int kTimerId = 1;

    CRecoveringDlg(CFileSystemNode* root, IStorageDevice* device, const std::string& destinationFolder);
    ~CRecoveringDlg() override;

    // The whole run; always IDOK. Afterwards the counts and the output folders tell how it went.
    int DoModal() { return DialogBase::DoModal(); }

    int FilesToRecover() const { return m_filesToRecover.load(); }
    int FilesRecovered() const { return m_filesRecovered.load(); }
    const std::vector<std::string>& OutputFolders() const { return m_outputFolders; }
    // The files that failed, with why and where a cut one went, in the order written.
    const std::vector<RecoveryFailure>& Failures() const { return m_failures; }
    bool IsCancelled() const { return m_cancelled.load(); }

    int Begin(int files, uint64_t bytes);

    // What the callback forwards, from any thread; each answers -1 once cancelled, else 0.
    int OnFilesDone(int n);
    int OnBytesDone(uint64_t n);
    int OnBytesUndone(uint32_t n);
    int OnCurrentFile(const char* name);
    int OnIsCancelled();

    // The window thread's refresh of the bar, the times and the seven values.
    void RefreshProgress();

protected:
    // The one place a partition's copy starts: RecoverCheckedTree on a worker while this thread waits in its
    // event loop. Returns the writer's answer (1 when the tree was walked) and the dated folder it made; the files
    // that failed join Failures.
    virtual int RunRecovery(IFileRecoverCallback* callback, CFileSystemNode* partition, std::string& createdFolder);

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnTimer(int id) override;
    void OnEraseBackground(QPainter& painter) override;

private:
    void ShowDetails(bool shown);
    void LayoutWindow();
    // From a worker: asks the window thread to refresh when more than 1000 ms passed since the last refresh.
    void RefreshIfDue();
    int Answer() const;

    CFileSystemNode* m_root;
    IStorageDevice* m_device;
    std::string m_folder;
    std::atomic<int> m_filesToRecover{0};
    std::atomic<int> m_filesRecovered{0};
    std::atomic<uint64_t> m_bytesDone{0};
    std::atomic<uint64_t> m_total{0};
    std::atomic<uint32_t> m_start{0};
    std::atomic<uint32_t> m_lastRefresh{0};
    std::atomic<bool> m_cancelled{false};
    mutable std::mutex m_nameLock;
    std::string m_fileName;
    CollapsibleDetails m_details;
    std::vector<std::string> m_outputFolders;
    std::vector<RecoveryFailure> m_failures;
    velta::ui::ProgressCtrl m_progress;
    CButtonPlus m_cancel;
    CButtonPlus m_expand;
    CButtonPlus m_collapse;
    QImage m_background;
    QImage m_titleImage;
    velta::ui::CoalescedUpdate m_update;
};
