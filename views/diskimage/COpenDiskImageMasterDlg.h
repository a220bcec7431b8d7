// The open-disk-image wizard: picks an ".edi" file, checks its ".edp" slice list and its slices, lets the user
// relocate moved slices, and tells the caller to list the image. The caller reads the open flag and the path.
#pragma once

#include <string>

#include "res/dialogs/Dlg309OpenImageMaster.h"
#include "views/diskimage/CDiskImageWizardFrame.h"
#include "views/diskimage/CInterfaceDialog.h"
#include "views/diskimage/COpenDiskImageErrorManageDlg.h"
#include "views/diskimage/COpenDiskImagePathDlg.h"

class COpenDiskImageMasterDlg : public CDiskImageWizardFrame {
    Q_OBJECT
public:
    enum Page { kPageInfo = 0, kPagePath = 1, kPageSlices = 2, kPageDone = 3 };
    static constexpr int kPageCount = 4;
    static constexpr int kNextTimer = 1;
    static constexpr int kNextTimerMs = 500;

    COpenDiskImageMasterDlg();

    // Always IDCANCEL; afterwards OpenFlag and Path tell what to list.
    int DoModal() { return DialogBase::DoModal(); }
    bool OpenFlag() const { return m_open != 0; }
    std::string Path() const { return m_pathPage.Path(); }
    int CurrentPage() const { return m_current; }

    void Next() { OnCommand(m_nextId); }
    void Back() { OnCommand(m_backId); }
    void Close() { OnCommand(m_closeId); }
    // The 500 ms timer that keeps Next in step with the slice page; public so tests step it.
    void OnTimer(int id) override;

    COpenDiskImagePathDlg& PathPage() { return m_pathPage; }
    COpenDiskImageErrorManageDlg& SlicePage() { return m_slicePage; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnCancel() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void ShowOnly(int page);
    void OpenImageIndex();

    COpenDiskInterface m_infoPage;
    COpenDiskImagePathDlg m_pathPage;
    COpenDiskImageErrorManageDlg m_slicePage;
    COpenDiskInterface m_donePage;
    COpenDiskInterface* m_pages[kPageCount] = {};
    int m_current = kPageInfo;
    int m_open = 0;
    bool m_pathChecked = false;
    bool m_nextAllowed = false;
};
