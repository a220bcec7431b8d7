// The partition properties dialog: the report list filled from BuildScanPartitionRows.
#include "views/properties/CScanPartitionPropertiesDlg.h"

#include "platform/ui/Resources.h"
#include "res/dialogs/Dlg319ScanPartitionProperties.h"
#include "views/properties/PropertyList.h"

namespace {

// Fills the bound list during initialisation from whichever pointer the caller has set by then; if
// both are set the candidate is shown, and if neither is, the list has column headings and no
// rows.
constexpr int kTitleText = 61422;  // "Scan Partition Properties"

}  // namespace

CScanPartitionPropertiesDlg::CScanPartitionPropertiesDlg(QWidget* parent)
    : DialogBase(velta::res::scan_partition_properties::kTemplate, parent) {
    BindControl(velta::res::scan_partition_properties::kList, &m_list);
}

bool CScanPartitionPropertiesDlg::OnInitDialog() {
    DialogBase::OnInitDialog();
    SetWindowText(velta::ui::LoadStr(kTitleText));
    ShowPropertyRows(m_list, BuildScanPartitionRows(m_partitionInfo, m_lostPartition));
    return true;
}
