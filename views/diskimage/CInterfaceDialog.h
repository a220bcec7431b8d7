// A page of the disk-image wizards: a template-built child of its frame that tells the frame where Next and Back
// lead, and keeps Enter and Escape to itself.
#pragma once

#include "platform/ui/DialogBase.h"

class CInterfaceDialog : public velta::ui::DialogBase {
    Q_OBJECT
public:
    // next and previous: the page's fixed values of the page table; pages that decide override the two operations.
    explicit CInterfaceDialog(int templateId, int next = 0, int previous = 0);

    virtual int GetNextPageIndex() { return m_next; }
    virtual int GetPrevPageIndex() { return m_previous; }

    // Builds the page as a child of the frame at the given place and shows it.
    void CreateAsChild(QWidget* frame, const QRect& place);
    // Page 2 of the creation wizard swallows Escape but leaves Enter alone.
    void SetKeyFilter(bool enterAsSpace, bool swallowEscape);

protected:
    bool PreTranslateKey(QKeyEvent* event) override;
    // A page never ends itself: the frame's buttons move between pages.
    void OnOK() override {}
    void OnCancel() override {}

private:
    int m_next;
    int m_previous;
    bool m_enterAsSpace = true;
    bool m_swallowEscape = true;
};

// The pages of the open-image wizard share the base.
using COpenDiskInterface = CInterfaceDialog;
