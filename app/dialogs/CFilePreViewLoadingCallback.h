// The preview load's callback: forwards to the CPreviewLoadingDlg it serves; the file name is not shown, and the
// end of the file shows 100% and answers 1 (go on) without pumping.
#pragma once

#include "app/dialogs/CForwardingRecoverCallback.h"
#include "app/dialogs/CPreviewLoadingDlg.h"

class CFilePreViewLoadingCallback final : public CForwardingRecoverCallback<CPreviewLoadingDlg> {
public:
    using CForwardingRecoverCallback::CForwardingRecoverCallback;
};
