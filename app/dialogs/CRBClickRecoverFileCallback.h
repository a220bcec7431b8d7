// The single-file recovery's callback: forwards to the CRBClickRecoverFileDlg it serves; the end of the file shows
// 100% and answers 1 (go on) without pumping.
#pragma once

#include "app/dialogs/CForwardingRecoverCallback.h"
#include "app/dialogs/CRBClickRecoverFileDlg.h"

class CRBClickRecoverFileCallback final : public CForwardingRecoverCallback<CRBClickRecoverFileDlg> {
public:
    using CForwardingRecoverCallback::CForwardingRecoverCallback;
};
