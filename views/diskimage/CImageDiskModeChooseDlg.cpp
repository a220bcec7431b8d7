// The creation wizard's welcome page.
#include "views/diskimage/CImageDiskModeChooseDlg.h"

#include <QWidget>

#include "platform/ui/Fonts.h"

namespace ids = velta::res::image_mode;

// Shows the source in a larger font and keeps the Advanced box and m_advanced in step, which the
// frame reads to pick the route.
bool CImageDiskModeChooseDlg::OnInitDialog() {
    CInterfaceDialog::OnInitDialog();
    if (QWidget* source = Item(ids::kSource)) source->setFont(velta::ui::MakeFont("Arial", 14));
    return true;
}

bool CImageDiskModeChooseDlg::OnCommand(int id) {
    if (id == ids::kAdvanced) {
        // Reads the box into m_advanced at once, through DoDataExchange.
        UpdateData(true);
        return true;
    }
    return CInterfaceDialog::OnCommand(id);
}

void CImageDiskModeChooseDlg::SetAdvanced(bool on) {
    m_advanced = on ? 1 : 0;
    UpdateData(false);
}
