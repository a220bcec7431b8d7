// The lookup of dialog templates by id: one file pair under res/dialogs/ a dialog, one row here.
#include "res/Dialogs.h"

#include "res/dialogs/Dlg105SearchSuper.h"
#include "res/dialogs/Dlg106CheckingNewVersion.h"
#include "res/dialogs/Dlg129IntelligentSearch.h"
#include "res/dialogs/Dlg134Recovering.h"
#include "res/dialogs/Dlg135BuildDirectory.h"
#include "res/dialogs/Dlg222LostPartitionSearch.h"
#include "res/dialogs/Dlg250FindFile.h"
#include "res/dialogs/Dlg251SearchFile.h"
#include "res/dialogs/Dlg265Wait.h"
#include "res/dialogs/Dlg302FilePreview.h"
#include "res/dialogs/Dlg303PreviewLoading.h"
#include "res/dialogs/Dlg305PreviewRtf.h"
#include "res/dialogs/Dlg356RecoverFile.h"
#include "res/dialogs/Dlg362AttributesStates.h"
#include "res/dialogs/Dlg319ScanPartitionProperties.h"
#include "res/dialogs/Dlg333Properties.h"
#include "res/dialogs/Dlg396About.h"
#include "res/dialogs/Dlg515MessageBox.h"
#include "res/dialogs/Dlg525SaveResult.h"
#include "res/dialogs/Dlg215ImageMaster.h"
#include "res/dialogs/Dlg216ImageModeChoose.h"
#include "res/dialogs/Dlg217ImagePathChoose.h"
#include "res/dialogs/Dlg218ImageAdPathChoose.h"
#include "res/dialogs/Dlg219ImageSetRegion.h"
#include "res/dialogs/Dlg220ImageDiskInfo.h"
#include "res/dialogs/Dlg221ImageRun.h"
#include "res/dialogs/Dlg266ImageHeader.h"
#include "res/dialogs/Dlg334ImageSuccess.h"
#include "res/dialogs/Dlg309OpenImageMaster.h"
#include "res/dialogs/Dlg310OpenImageInfo.h"
#include "res/dialogs/Dlg311OpenImagePath.h"
#include "res/dialogs/Dlg315OpenImageSlices.h"
#include "res/dialogs/Dlg316OpenImageSuccess.h"
#include "res/dialogs/Dlg102AdvanceSettingNtfs.h"
#include "res/dialogs/Dlg298AdvanceSetting.h"
#include "res/dialogs/Dlg299AdvanceSettingFat.h"
#include "res/dialogs/Dlg300AdvanceSettingRaw.h"
#include "res/dialogs/Dlg301AdvanceSettingCommon.h"

namespace velta::res {
namespace {

using velta::ui::DlgTemplate;

// Gathers the templates defined one dialog at a time in their own namespaces into one table of
// pointers and searches it by resource id. A lookup walks the table from the top and hands back a
// reference to the template itself, so nothing is copied. When no row matches, the caller gets
// this shared blank template instead, which keeps the result a valid reference for every id.
const DlgTemplate kEmpty{};

// A template missing from this table cannot be found by id, even if its header is included above.
// A dialog may need several rows: search_file has eleven and build_directory two, since each
// separately loaded template carries its own id. The rows hold addresses, so the table itself does
// not depend on the order in which the other files' templates are constructed.
const DlgTemplate* const kAll[] = {
    &search_super::kTemplate,
    &intelligent_search::kTemplate,
    &recovering::kTemplate,
    &build_directory::kTemplate,
    &lost_partition_search::kTemplate,
    &wait_box::kTemplate,
    &file_preview::kTemplate,
    &preview_loading::kTemplate,
    &preview_rtf::kTemplate,
    &recover_file::kTemplate,
    &attributes_states::kTemplate,
    &about_box::kTemplate,
    &build_directory::kPreviewTemplate,
    &message_box::kTemplate,
    &save_result::kTemplate,
    &checking_new_version::kTemplate,
    &scan_partition_properties::kTemplate,
    &properties::kTemplate,
    &image_master::kTemplate,
    &image_mode::kTemplate,
    &image_path::kTemplate,
    &image_ad_path::kTemplate,
    &image_region::kTemplate,
    &image_summary::kTemplate,
    &image_run::kTemplate,
    &image_header::kTemplate,
    &image_success::kTemplate,
    &open_image_master::kTemplate,
    &open_image_info::kTemplate,
    &open_image_path::kTemplate,
    &open_image_slices::kTemplate,
    &open_image_success::kTemplate,
    &find_file::kTemplate,
    &search_file::kTemplate,
    &search_file::kBasicTemplate,
    &search_file::kTypeCheckTemplate,
    &search_file::kDateCheckTemplate,
    &search_file::kSizeCheckTemplate,
    &search_file::kOtherCheckTemplate,
    &search_file::kTypeTemplate,
    &search_file::kDateTemplate,
    &search_file::kSizeTemplate,
    &search_file::kOtherTemplate,
    &search_file::kButtonsTemplate,
    &advance_setting::kTemplate,
    &advance_setting_raw::kTemplate,
    &advance_setting_fat::kTemplate,
    &advance_setting_ntfs::kTemplate,
    &advance_setting_common::kTemplate,
};

}  // namespace

// The reference points to an object with static storage, so callers may keep it and must not free
// it. A miss raises no error; the caller has to check the returned id to notice it.
const DlgTemplate& DialogTemplate(int id) {
    for (const DlgTemplate* t : kAll) {
        // The first match wins, so ids must be unique: a second row with the same id would never
        // be returned.
        if (t->id == id) return *t;
    }
    // Reached only after every row has been compared, so an unknown id costs a full pass over the
    // table.
    return kEmpty;
}

}  // namespace velta::res
