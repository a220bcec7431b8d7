// The base of the search dialog's panels: a child dialog built from its own template inside the search dialog, on
// a near-white ground; a forwarding panel hands every command to the search dialog.
#pragma once

#include "app/dialogs/CSearchSuperDlg.h"

class CSearchPanelDlg : public CSearchSuperDlg {
    Q_OBJECT
public:
    static constexpr velta::ui::ColorRef kPanelColour = 0xFEFEFE;

    CSearchPanelDlg(int templateId, bool forwardCommands);

    // Builds the panel as a hidden child of owner; its values live until the owner goes.
    bool CreateIn(velta::ui::DialogBase* owner);
    // The standard range message, then false.
    static bool RefuseRange(QWidget* parent, uint64_t min, uint64_t max);

protected:
    bool OnCommand(int id) override;
    void OnEraseBackground(QPainter& painter) override;

    velta::ui::DialogBase* m_owner = nullptr;

private:
    bool m_forward;
};
