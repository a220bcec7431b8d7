// What both disk-image wizards' frames are: a borderless rounded window painted as the wizards are, dragged by its
// caption band, with a header panel, Back, Next and Cancel skin buttons, a Close button, and F1 for its help.
#pragma once

#include <string>

#include "app/controls/CButtonPlus.h"
#include "app/controls/CTextCenterSimpleButtonPlus.h"
#include "platform/ui/DialogBase.h"
#include "views/diskimage/CDIskImagePublicDlg.h"

class CDiskImageWizardFrame : public velta::ui::DialogBase {
    Q_OBJECT
public:
    CDiskImageWizardFrame(int templateId, int cancelId, int backId, int nextId, int closeId);

    void SetWizardTitle(const std::string& text);
    std::string Title() const { return m_title; }
    CDIskImagePublicDlg& Header() { return m_header; }

protected:
    // Rounds the window, places Close and the header (of the given height) and prepares the skin buttons.
    void PrepareFrame(int headerHeight);
    void OnEraseBackground(QPainter& painter) override;
    bool PreTranslateKey(QKeyEvent* event) override;

    CTextCenterSimpleButtonPlus m_next;
    CTextCenterSimpleButtonPlus m_back;
    CTextCenterSimpleButtonPlus m_cancel;
    CButtonPlus m_close;
    CDIskImagePublicDlg m_header;
    std::string m_title;

    int m_cancelId;
    int m_backId;
    int m_nextId;
    int m_closeId;
};
