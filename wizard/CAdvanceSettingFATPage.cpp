// The FAT page's boxes and their values.
#include "wizard/CAdvanceSettingFATPage.h"

namespace ids = velta::res::advance_setting_fat;

// Carries five option values between their int fields and the boxes, out with UpdateData(false)
// and back with UpdateData(true), both through DoDataExchange.
bool CAdvanceSettingFATPage::OnInitDialog() {
    CAdvanceSettingPage::OnInitDialog();
    ShowInfoPictures({ids::kDateInfo, ids::kCopyInfo});
    UpdateData(false);
    return true;
}

void CAdvanceSettingFATPage::DoDataExchange(velta::ui::DataExchange& dx) {
    dx.Check(ids::kCheckDate, checkDate);
    dx.Check(ids::kCheckTime, checkTime);
    dx.Check(ids::kHiddenOption, hiddenOption);
    dx.Check(ids::kFirstCopy, firstCopy);
    dx.Check(ids::kSecondCopy, secondCopy);
}

void CAdvanceSettingFATPage::CheckAll() {
    checkDate = checkTime = hiddenOption = firstCopy = secondCopy = 1;
    // The fields are set in either case; the boxes can be filled only once the page is created.
    if (IsPageCreated()) UpdateData(false);
}
