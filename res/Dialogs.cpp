// The lookup of dialog templates by id: one file pair under res/dialogs/ a dialog, one row here.
#include "res/Dialogs.h"

#include "res/dialogs/Dlg105SearchSuper.h"
#include "res/dialogs/Dlg106CheckingNewVersion.h"
#include "res/dialogs/Dlg129IntelligentSearch.h"
#include "res/dialogs/Dlg134Recovering.h"
#include "res/dialogs/Dlg135BuildDirectory.h"
#include "res/dialogs/Dlg222LostPartitionSearch.h"
#include "res/dialogs/Dlg265Wait.h"
#include "res/dialogs/Dlg303PreviewLoading.h"
#include "res/dialogs/Dlg356RecoverFile.h"
#include "res/dialogs/Dlg362AttributesStates.h"
#include "res/dialogs/Dlg319ScanPartitionProperties.h"
#include "res/dialogs/Dlg333Properties.h"
#include "res/dialogs/Dlg396About.h"
#include "res/dialogs/Dlg515MessageBox.h"
#include "res/dialogs/Dlg525SaveResult.h"
#include "res/dialogs/Dlg102AdvanceSettingNtfs.h"
#include "res/dialogs/Dlg298AdvanceSetting.h"
#include "res/dialogs/Dlg299AdvanceSettingFat.h"
#include "res/dialogs/Dlg300AdvanceSettingRaw.h"
#include "res/dialogs/Dlg301AdvanceSettingCommon.h"

namespace velta::res {
namespace {

using velta::ui::DlgTemplate;

const DlgTemplate kEmpty{};

const DlgTemplate* const kAll[] = {
    &search_super::kTemplate,
    &intelligent_search::kTemplate,
    &recovering::kTemplate,
    &build_directory::kTemplate,
    &lost_partition_search::kTemplate,
    &wait_box::kTemplate,
    &preview_loading::kTemplate,
    &recover_file::kTemplate,
    &attributes_states::kTemplate,
    &about_box::kTemplate,
    &build_directory::kPreviewTemplate,
    &message_box::kTemplate,
    &save_result::kTemplate,
    &checking_new_version::kTemplate,
    &scan_partition_properties::kTemplate,
    &properties::kTemplate,
    &advance_setting::kTemplate,
    &advance_setting_raw::kTemplate,
    &advance_setting_fat::kTemplate,
    &advance_setting_ntfs::kTemplate,
    &advance_setting_common::kTemplate,
};

}  // namespace

const DlgTemplate& DialogTemplate(int id) {
    for (const DlgTemplate* t : kAll) {
        if (t->id == id) return *t;
    }
    return kEmpty;
}

}  // namespace velta::res
