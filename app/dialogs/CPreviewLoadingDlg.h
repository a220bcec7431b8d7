// The box shown while a found file is written to a temporary file for its preview: "Loading file...", a
// percentage, the remaining time and a bar; Abort cancels the copy, the close button only closes the box.
#pragma once

#include <QImage>
#include <string>

#include "app/controls/CButtonPlus.h"
#include "app/dialogs/SingleFileCopyDlg.h"
#include "res/dialogs/Dlg303PreviewLoading.h"

class CPreviewLoadingDlg : public SingleFileCopyDlg {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::preview_loading::kId;

    CPreviewLoadingDlg(QWidget* parent, IStorageDevice* device, CFileNode* node, const std::string& tempPath);
    ~CPreviewLoadingDlg() override;

    // IDOK when the temporary file was written; IDCANCEL when it failed (after the message), was aborted, or the
    // box was closed (the copy still runs to its end first).
    int DoModal() { return DialogBase::DoModal(); }

    // The callback's current-file report; the box shows a fixed status line, not the name.
    int OnCurrentFile();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnEraseBackground(QPainter& painter) override;
    void ShowStatus() override;

private:
    bool m_closed = false;
    CButtonPlus m_close;
    QImage m_background;
    QImage m_titleImage;
};
