// The single-file recovery box of the file list's context menu: the file name, a percentage, the remaining time
// and a bar while the writer copies one file to the path the user chose; Abort cancels at once.
#pragma once

#include <mutex>
#include <string>

#include "app/dialogs/SingleFileCopyDlg.h"
#include "res/dialogs/Dlg356RecoverFile.h"

class CRBClickRecoverFileDlg : public SingleFileCopyDlg {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::recover_file::kId;

    CRBClickRecoverFileDlg(QWidget* parent, IStorageDevice* device, CFileNode* node, const std::string& targetPath);
    ~CRBClickRecoverFileDlg() override;

    // IDOK when the file was written, IDCANCEL when it failed (after the failure message) or was cancelled.
    int DoModal() { return DialogBase::DoModal(); }

    // The callback's current-file report, from any thread.
    int OnCurrentFile(const char* name);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void ShowStatus() override;

private:
    mutable std::mutex m_nameLock;
    std::string m_fileName;
};
