// The NTFS page's boxes and their values.
#include "wizard/CAdvanceSettingNTFSPage.h"

namespace ids = velta::res::advance_setting_ntfs;

// Mirrors three int options in check boxes, with DoDataExchange as the single list of pairs for
// both showing and reading.
bool CAdvanceSettingNTFSPage::OnInitDialog() {
    CAdvanceSettingPage::OnInitDialog();
    ShowInfoPictures({ids::kVolumeSizeInfo, ids::kUseMftInfo, ids::kMftOnlyInfo});
    UpdateData(false);
    return true;
}

void CAdvanceSettingNTFSPage::DoDataExchange(velta::ui::DataExchange& dx) {
    dx.Check(ids::kVolumeSize, volumeSize);
    dx.Check(ids::kUseMft, useMft);
    dx.Check(ids::kMftOnly, mftOnly);
}

void CAdvanceSettingNTFSPage::CheckAll() {
    volumeSize = useMft = mftOnly = 1;
    // Without this the boxes would keep their old ticks, and the next UpdateData(true) would bring
    // those back.
    if (IsPageCreated()) UpdateData(false);
}
