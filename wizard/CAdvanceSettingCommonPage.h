// The common page of the advanced settings: where the volume search looks. Never shown; OK stores its defaults.
#pragma once

#include "res/dialogs/Dlg301AdvanceSettingCommon.h"
#include "wizard/CAdvanceSettingPage.h"

class CAdvanceSettingCommonPage : public CAdvanceSettingPage {
    Q_OBJECT
public:
    explicit CAdvanceSettingCommonPage(QWidget* parent = nullptr)
        : CAdvanceSettingPage(velta::res::advance_setting_common::kId, parent) {}

    // Boot records ticked, partition tables and the extensive search cleared.
    void SetDefaults();

    int useBootRecords = 1;
    int usePartitionTables = 0;
    int extensiveVolumesSearch = 0;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(velta::ui::DataExchange& dx) override;
};
