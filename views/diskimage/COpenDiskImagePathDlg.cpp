// The open-image wizard's path page.
#include "views/diskimage/COpenDiskImagePathDlg.h"

#include <QLineEdit>

#include "app/dialogs/CMessageBoxDlg.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "platform/ui/Text.h"
#include "views/diskimage/DiskImageStrings.h"
#include "views/diskimage/DiskImageTexts.h"

namespace ids = velta::res::open_image_path;
using namespace velta::ui;

// Keeps m_path equal to the path edit: typing updates it through textChanged, while Browse goes
// through SetPath, which stores the path and then shows it.
COpenDiskImagePathDlg::COpenDiskImagePathDlg() : COpenDiskInterface(ids::kId, -1, 0), m_browse(294, 297, 296, 295) {
    BindControl(ids::kBrowse, &m_browse);
}

bool COpenDiskImagePathDlg::OnInitDialog() {
    COpenDiskInterface::OnInitDialog();
    if (auto* edit = ItemAs<QLineEdit>(ids::kPath)) {
        connect(edit, &QLineEdit::textChanged, this, [this, edit] {
            // The limit is compared with the UTF-8 length, so an accented letter counts as more
            // than one.
            m_path = Utf8(edit->text());
            // Only a warning: the text stays.
            if (m_path.size() > kBrowsedPathLimit) {
                CMessageBoxDlg box;
                ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, box, nullptr, LoadStr(kStrOpenPathTooLong), 0);
            }
        });
    }
    return true;
}

bool COpenDiskImagePathDlg::OnCommand(int id) {
    if (id == ids::kBrowse) {
        std::string path = GetFileChooser().OpenFile(this, "", LoadStr(kStrEdiFilter), "");
        // A bare filter pattern counts as no choice and empties the path.
        if (path == "*.edi") path.clear();
        SetPath(path);
        return true;
    }
    return COpenDiskInterface::OnCommand(id);
}

void COpenDiskImagePathDlg::SetPath(const std::string& path) {
    // Stored directly, because textChanged is connected only once the page is initialized and
    // fires only when the text differs.
    m_path = path;
    SetItemText(ids::kPath, path);
}
