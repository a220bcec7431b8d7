// Single-file recovery: the writer's worker stores the byte count and the file's name; the window thread shows them.
#include "CRBClickRecoverFileDlg.h"

#include "app/dialogs/CMessageBoxDlg.h"
#include "app/dialogs/CRBClickRecoverFileCallback.h"
#include "app/dialogs/ProgressTexts.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "platform/ui/Resources.h"

using namespace velta::ui;
namespace ids = velta::res::recover_file;

CRBClickRecoverFileDlg::CRBClickRecoverFileDlg(QWidget* parent, IStorageDevice* device, CFileNode* node,
                                               const std::string& targetPath)
    : SingleFileCopyDlg(kTemplate, parent, device, node, targetPath, {ids::kProgress, ids::kRemaining, ids::kPercent}) {
    SetBackgroundColor(RGB(236, 233, 216));
    m_fileName = LoadStr(kStrRecover);  // until the file's name is known
}

CRBClickRecoverFileDlg::~CRBClickRecoverFileDlg() { DestroyWindow(); }

bool CRBClickRecoverFileDlg::OnInitDialog() {
    DialogBase::OnInitDialog();
    SetWindowText(LoadStr(kStrRecoveringTitle));
    m_abort.setGeometry(QRect(m_abort.geometry().topLeft(), m_abort.BitmapSize()));
    CentreOver(parentWidget() != nullptr ? parentWidget()->window() : nullptr);
    show();

    {
        IFileProperties* props = m_node != nullptr ? m_node->GetProperties() : nullptr;
        std::lock_guard<std::mutex> hold(m_nameLock);
        if (props != nullptr && props->GetName() != nullptr) m_fileName = props->GetName();
    }
    CRBClickRecoverFileCallback callback(this);
    const int status = CopyFile(&callback);
    if (status == kRecoverDone) {
        EndDialog(IDOK);
        return true;
    }
    // A device that went away is the reason the copy failed: the box says so.
    if (status == kRecoverFailed && !ShowDeviceGoneMessage(m_device)) {
        CMessageBoxDlg box;
        ShowMessageBox(MB_WARNING_ICON, MB_BUTTON_OK, box, nullptr, LoadStr(kStrFailedToRecoverFile), 0);
    }
    EndDialog(IDCANCEL);
    return true;
}

int CRBClickRecoverFileDlg::OnCurrentFile(const char* name) {
    {
        std::lock_guard<std::mutex> hold(m_nameLock);
        m_fileName = name != nullptr ? name : "";
    }
    RefreshIfDue();
    PumpDialogMessages(this);
    return m_state.Answer();
}

void CRBClickRecoverFileDlg::ShowStatus() {
    std::string name;
    {
        std::lock_guard<std::mutex> hold(m_nameLock);
        name = m_fileName;
    }
    SetItemText(ids::kFileName, name);
}

bool CRBClickRecoverFileDlg::OnCommand(int id) {
    if (id != IDCANCEL) return DialogBase::OnCommand(id);
    // Abort asks nothing: the copy ends at the writer's next callback.
    Abort();
    return true;
}
