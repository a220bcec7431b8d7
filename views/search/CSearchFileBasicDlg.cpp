// The location list holds the whole tree, the current folder's top-level folder and the current folder.
#include "views/search/CSearchFileBasicDlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <cstring>

#include "platform/ui/Text.h"
#include "views/search/SearchRules.h"

using namespace velta::res::search_file;

// Sets up the name box and the location list when the panel is built, then copies the widgets into
// a request on demand. Each list item carries its CFileNode pointer as data, so the chosen place
// comes back as a node without a lookup by text. SetCurrentFolder must run before OnInitDialog,
// which reads m_current once.
CSearchFileBasicDlg::CSearchFileBasicDlg() : CSearchPanelDlg(kTemplate, true) {}

bool CSearchFileBasicDlg::OnInitDialog() {
    CSearchPanelDlg::OnInitDialog();
    if (auto* name = ItemAs<QLineEdit>(kName)) name->setMaxLength(static_cast<int>(kMaxName));
    if (auto* list = ItemAs<QComboBox>(kLocation)) {
        for (const LocationEntry& e : BuildLocationEntries(m_current))
            list->addItem(velta::ui::Qs(e.text), QVariant::fromValue(static_cast<void*>(e.node)));
        list->setCurrentIndex(0);
    }
    return true;
}

void CSearchFileBasicDlg::GetBasicParam(SearchFileParam& param) const {
    std::string name = GetItemText(kName);
    if (name.empty()) name = "*";
    // One byte is kept for the terminator, so a longer name is cut to fit.
    const size_t n = std::min(name.size(), sizeof param.name - 1);
    std::memcpy(param.name, name.data(), n);
    param.name[n] = '\0';
    const auto* box = ItemAs<QAbstractButton>(kAutoSelect);
    param.autoSelect = box != nullptr && box->isChecked() ? 1 : 0;
    const auto* list = ItemAs<QComboBox>(kLocation);
    // An empty list gives a null location, for which CollectMatchingFiles finds nothing.
    param.location = list != nullptr ? static_cast<CFileNode*>(list->currentData().value<void*>()) : nullptr;
}
