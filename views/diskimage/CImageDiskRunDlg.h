// Page 5 of the creation wizard: runs the image writer on a worker and shows its progress; watches the free space
// of the destination and, when it runs low, asks for another place for the slices that follow. The writer's
// callbacks only store numbers and wait while a question is open; the page's timers show them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/UiThread.h"
#include "res/dialogs/Dlg221ImageRun.h"
#include "storage/image/ICompressCallBack.h"
#include "views/diskimage/CInterfaceDialog.h"

class CCompressController;
class IStorageDevice;

// CPublicPorgress: the run page's progress bar; its user sets the colours.
using CPublicPorgress = velta::ui::ProgressCtrl;

struct DiskImageRunSettings {
    IStorageDevice* source = nullptr;
    std::string sourceName;
    uint64_t firstSector = 0;
    uint64_t lastSector = 0;
    uint32_t tracksPerCylinder = 255;
    int method = 2;
    int level = -1;
    uint32_t sliceSectors = 0x7FFFF8;
    std::string imagePath;
};

class CImageDiskRunDlg : public CInterfaceDialog, public ICompressCallBack {
    Q_OBJECT
public:
    static constexpr int kRemainingTimer = 1;
    static constexpr int kFreeSpaceTimer = 2;
    static constexpr int kRemainingMs = 300;
    static constexpr int kFreeSpaceMs = 1000;

    CImageDiskRunDlg();
    ~CImageDiskRunDlg() override;

    // The destination's folder becomes the watched one; its free MiB are stored and returned (low 32 bits).
    uint32_t GetDestinationFreeSpace(const std::string& path);
    // Below 20 MB: 61205, and the run is stopped before its first block. Shows the megabytes in any case.
    void CheckStartFreeSpace(uint64_t megabytes);
    void ShowCurrentFile(const std::string& path);
    void ArmFreeSpaceWatch(uint64_t firstSector, uint64_t lastSector);
    // Runs the writer on a worker while this thread serves the window; 1 when it finished (also after a stop).
    int StartDiskImaging(const DiskImageRunSettings& settings);

    // The frame's Cancel: the pause holds the writer while it asks; Cancel() stops it before its next block.
    void SetPause(bool on);
    void Cancel();
    bool IsOutOfSpace() const { return m_outOfSpace.load(); }
    // Sectors of the run that could not be read (zeros in the image).
    uint64_t UnreadableSectors() const;
    // The run found another job writing an image of its name, and changed nothing.
    bool ImageBusy() const;
    bool IsCancelFlagSet() const { return m_cancel.load(); }
    bool IsRunning() const { return m_running.load(); }
    uint64_t FreeMegabytes() const { return m_freeMb; }
    uint64_t Watch() const { return m_watch; }
    const std::string& WatchedFolder() const { return m_watchedFolder; }
    std::string RemainingText() const { return GetItemText(velta::res::image_run::kRemaining); }
    CPublicPorgress& Progress() { return m_progress; }

    // The window timers; public so that tests step the clock.
    void OnTimer(int id) override;

    // ICompressCallBack, called on the writer's thread.
    int PumpMessages() override;
    int IsCancelled() override;
    void BlockDone(uint64_t blockIndex) override;
    void Begin(uint64_t first, uint64_t totalBlocks) override;
    void BlockWritten(uint32_t storedSize) override;
    int IsNewSliceRequested() override;

protected:
    bool OnInitDialog() override;

private:
    void RefreshProgress();
    void CheckFreeSpace();
    void StopForSpace();
    void ChooseNextImageFile();
    std::string FreeSpaceText() const;

    std::unique_ptr<CCompressController> m_controller;
    CPublicPorgress m_progress;
    velta::ui::CoalescedUpdate m_update;

    std::mutex m_lock;
    std::condition_variable m_resume;
    bool m_pause = false;              // guarded by m_lock; the writer waits while it is set
    std::string m_nextPath;            // guarded by m_lock
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_outOfSpace{false};
    std::atomic<bool> m_newSlice{false};
    std::atomic<bool> m_running{false};
    std::atomic<uint64_t> m_totalBlocks{0};
    std::atomic<int64_t> m_blocksDone{0};
    std::atomic<uint32_t> m_startTick{0};
    std::atomic<uint32_t> m_firstBlockMs{0};
    std::atomic<bool> m_estimatePending{false};

    std::string m_watchedFolder;
    uint64_t m_freeMb = 0;
    uint64_t m_watch = 0;
    uint64_t m_clockMs = 0;  // advances by 300 a tick of timer 1 while not paused
    bool m_asking = false;
};
