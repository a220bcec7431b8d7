// The tree recovery's callback: forwards every operation to the CRecoveringDlg it serves; -1 once the user
// cancelled, else 0.
#pragma once

#include "app/dialogs/CForwardingRecoverCallback.h"
#include "app/dialogs/CRecoveringDlg.h"

class CFileRecoverCallback final : public CForwardingRecoverCallback<CRecoveringDlg> {
public:
    using CForwardingRecoverCallback::CForwardingRecoverCallback;
};
