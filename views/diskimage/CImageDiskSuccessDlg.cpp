// The creation wizard's result page.
#include "views/diskimage/CImageDiskSuccessDlg.h"

// Passes one flag between m_open and its check box: reading fetches the box first, and setting
// stores before pushing.
bool CImageDiskSuccessDlg::OpenChecked() {
    UpdateData(true);
    return m_open != 0;
}

void CImageDiskSuccessDlg::SetOpen(bool on) {
    m_open = on ? 1 : 0;
    UpdateData(false);
}

void CImageDiskSuccessDlg::DoDataExchange(velta::ui::DataExchange& dx) { dx.Check(velta::res::image_success::kOpen, m_open); }
