// The common page's boxes and their values.
#include "wizard/CAdvanceSettingCommonPage.h"

namespace ids = velta::res::advance_setting_common;

// Ties three search options to check boxes: UpdateData(false) shows the fields and
// UpdateData(true) reads the boxes back, DoDataExchange serving both directions.
bool CAdvanceSettingCommonPage::OnInitDialog() {
    CAdvanceSettingPage::OnInitDialog();
    ShowInfoPictures({ids::kInfo});
    UpdateData(false);
    return true;
}

void CAdvanceSettingCommonPage::DoDataExchange(velta::ui::DataExchange& dx) {
    dx.Check(ids::kBootRecords, useBootRecords);
    dx.Check(ids::kPartitionTables, usePartitionTables);
    dx.Check(ids::kExtensiveSearch, extensiveVolumesSearch);
}

void CAdvanceSettingCommonPage::SetDefaults() {
    useBootRecords = 1;
    usePartitionTables = 0;
    extensiveVolumesSearch = 0;
    // On an uncreated page only the fields change, and OnInitDialog shows them later.
    if (IsPageCreated()) UpdateData(false);
}
