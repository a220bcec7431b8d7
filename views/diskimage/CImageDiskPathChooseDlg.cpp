// The simple route's destination page.
#include "views/diskimage/CImageDiskPathChooseDlg.h"

#include <QLineEdit>

#include "platform/ui/Text.h"

#include "views/diskimage/DiskImageTexts.h"
#include "views/diskimage/ImagePathEdit.h"

namespace ids = velta::res::image_path;

// Takes the image path for the simple route, typed or browsed, and keeps it in m_path. Typing
// updates it through textChanged, browsing through SetPath, and the frame fetches it with
// GetImageFilePath.
CImageDiskPathChooseDlg::CImageDiskPathChooseDlg()
    : CInterfaceDialog(ids::kId, 1, 0), m_browse(294, 297, 296, 295) {
    BindControl(ids::kBrowse, &m_browse);
    SetKeyFilter(false, true);
}

bool CImageDiskPathChooseDlg::OnInitDialog() {
    CInterfaceDialog::OnInitDialog();
    if (auto* edit = ItemAs<QLineEdit>(ids::kPath)) {
        connect(edit, &QLineEdit::textChanged, this, [this, edit] {
            m_path = velta::ui::Utf8(edit->text());
            // An overlong text is cleared, which fires textChanged again and empties m_path as
            // well.
            if (TypedImagePathTooLong(this, m_path)) edit->clear();
        });
    }
    return true;
}

bool CImageDiskPathChooseDlg::OnCommand(int id) {
    if (id == ids::kBrowse) {
        SetPath(BrowseForImagePath(this));
        return true;
    }
    return CInterfaceDialog::OnCommand(id);
}

void CImageDiskPathChooseDlg::SetPath(const std::string& path) {
    m_path = path;
    SetItemText(ids::kPath, path);
}

// The converted path replaces m_path but is not written back to the edit.
std::string CImageDiskPathChooseDlg::GetImageFilePath() {
    m_path = ImageFilePath(m_path);
    return m_path;
}
