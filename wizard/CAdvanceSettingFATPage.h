// The FAT page of the advanced settings: the directory-entry checks and the FAT copies. Never shown; OK stores its
// defaults.
#pragma once

#include "res/dialogs/Dlg299AdvanceSettingFat.h"
#include "wizard/CAdvanceSettingPage.h"

class CAdvanceSettingFATPage : public CAdvanceSettingPage {
    Q_OBJECT
public:
    explicit CAdvanceSettingFATPage(QWidget* parent = nullptr)
        : CAdvanceSettingPage(velta::res::advance_setting_fat::kId, parent) {}

    // Every box ticked.
    void CheckAll();

    int checkDate = 1;
    int checkTime = 1;
    int hiddenOption = 1;
    int firstCopy = 1;
    int secondCopy = 1;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(velta::ui::DataExchange& dx) override;
};
