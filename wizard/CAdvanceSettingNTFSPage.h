// The NTFS page of the advanced settings: how the volume size is found and which MFT records are read. Never
// shown; OK stores its defaults.
#pragma once

#include "res/dialogs/Dlg102AdvanceSettingNtfs.h"
#include "wizard/CAdvanceSettingPage.h"

class CAdvanceSettingNTFSPage : public CAdvanceSettingPage {
    Q_OBJECT
public:
    explicit CAdvanceSettingNTFSPage(QWidget* parent = nullptr)
        : CAdvanceSettingPage(velta::res::advance_setting_ntfs::kId, parent) {}

    // All three boxes ticked.
    void CheckAll();

    int volumeSize = 1;
    int useMft = 1;
    int mftOnly = 1;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(velta::ui::DataExchange& dx) override;
};
