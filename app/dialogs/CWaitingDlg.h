// The small modeless "please wait" box shown while a long step runs on the user-interface thread.
#pragma once

#include <string>

#include "app/dialogs/CSearchSuperDlg.h"
#include "res/dialogs/Dlg265Wait.h"

class CWaitingDlg : public CSearchSuperDlg {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::wait_box::kId;
    static constexpr int kText = velta::res::wait_box::kText;

    CWaitingDlg();
    ~CWaitingDlg() override;
    // Takes the box down and gives the arrow cursor back.
    void DestroyWindow();

    std::string m_text;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(velta::ui::DataExchange& dx) override;

private:
    bool m_waitCursor = false;
};
