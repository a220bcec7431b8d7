// The RTF window: a resizable, read-only rich edit that shows one RTF file.
#pragma once

#include <string>

#include "app/controls/CCopyLimitedRichEditCtrl.h"
#include "platform/ui/DialogBase.h"
#include "res/dialogs/Dlg305PreviewRtf.h"

// Holds the rich edit and both strings as its own members. SetFilePath and SetTitle only store
// their values, which OnInitDialog reads, so call them before DoModal; a later call does not
// change a dialog already on screen.
class CRtfPreviewerDlg : public velta::ui::DialogBase {
    Q_OBJECT
public:
    explicit CRtfPreviewerDlg(QWidget* parent = nullptr);
    ~CRtfPreviewerDlg() override;

    void SetFilePath(const std::string& path) { m_path = path; }
    void SetTitle(const std::string& title) { m_title = title; }
    int DoModal() { return DialogBase::DoModal(); }
    CCopyLimitedRichEditCtrl& RichEdit() { return m_richEdit; }

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    CCopyLimitedRichEditCtrl m_richEdit;
    std::string m_path;
    std::string m_title;
};
