// Text-centred skin buttons with their own insets.
#include "views/search/CSearchFileDoSearchDlg.h"

#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/WinTypes.h"

namespace {

// Offers Find and Cancel under the ids IDOK and IDCANCEL, which the forwarding base panel passes
// to the search dialog to start the search or close it.
constexpr int kStrFind = 338;
constexpr int kStrCancel = 332;

}  // namespace

CSearchFileDoSearchDlg::CSearchFileDoSearchDlg() : CSearchPanelDlg(kTemplate, true) {
    BindControl(velta::ui::IDOK, &m_find);
    BindControl(velta::ui::IDCANCEL, &m_cancel);
}

bool CSearchFileDoSearchDlg::OnInitDialog() {
    CSearchPanelDlg::OnInitDialog();
    m_find.LoadBitmaps(345, 346, 344, 347);
    m_find.setText(velta::ui::Qs(velta::ui::LoadStr(kStrFind)));
    m_find.SetInsets(1, 5, 8, 1);
    m_cancel.LoadBitmaps(345, 346, 344, 347);
    m_cancel.setText(velta::ui::Qs(velta::ui::LoadStr(kStrCancel)));
    m_cancel.SetInsets(1, 4, 8, 1);
    // Comes after LoadBitmaps, so that each button takes the size of its loaded bitmap.
    for (CTextCenterSimpleButtonPlus* b : {&m_find, &m_cancel}) b->resize(b->BitmapSize());
    return true;
}
