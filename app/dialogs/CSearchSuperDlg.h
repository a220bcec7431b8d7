// The dialog base of the program's own dialogs: one background colour, and the main window as owner while modal.
#pragma once

#include "platform/ui/DialogBase.h"
#include "res/dialogs/Dlg105SearchSuper.h"

class CSearchSuperDlg : public velta::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int kDefaultTemplate = velta::res::search_super::kId;
    CSearchSuperDlg();
    CSearchSuperDlg(int templateId, QWidget* parent);

    // A dialog made without a parent is owned by the main window while it runs, so it stays above it and is
    // centred on it; it is given back afterwards, since members of pages may outlive the main window.
    int DoModal();

protected:
    // Centres the dialog over its owner (the main window when it has no parent), else on the screen.
    void CentreOverOwner();
};
