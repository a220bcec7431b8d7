// The node properties dialog: the report list filled from BuildPropertyRows.
#include "views/properties/CPropertiesDlg.h"

#include "platform/ui/Resources.h"
#include "res/dialogs/Dlg333Properties.h"
#include "views/properties/PropertyList.h"

namespace {

// Binds the list control in the constructor and fills it during initialisation, so m_node has to
// be set between the two; a null node gives a list with column headings and no rows.
constexpr int kTitleText = 61421;  // "Properties"

}  // namespace

CPropertiesDlg::CPropertiesDlg(QWidget* parent) : DialogBase(velta::res::properties::kTemplate, parent) {
    BindControl(velta::res::properties::kList, &m_list);
}

bool CPropertiesDlg::OnInitDialog() {
    DialogBase::OnInitDialog();
    SetWindowText(velta::ui::LoadStr(kTitleText));
    ShowPropertyRows(m_list, BuildPropertyRows(m_node));
    return true;
}
