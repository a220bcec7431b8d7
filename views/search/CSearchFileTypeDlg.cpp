// The type list reads the process-wide type map, filling it on first use.
#include "views/search/CSearchFileTypeDlg.h"

#include <algorithm>
#include <cstring>

#include "views/platform/ShellTypeInfo.h"
#include "views/types/FileTypeMap.h"

namespace {

// Shows the registered file types in a list and copies the chosen type's masks and title into the
// request. OnInitDialog fills the shared map if it is empty, builds the model from it and attaches
// that to the list. GetTypeParam uses the list's row as the model's row, and CopyField cuts each
// text to its field with a terminator.
void CopyField(char* field, size_t capacity, const std::string& text) {
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

}  // namespace

CSearchFileTypeDlg::CSearchFileTypeDlg() : CSearchPanelDlg(kTemplate, false) {
    BindControl(velta::res::search_file::kTypeList, &m_list);
}

bool CSearchFileTypeDlg::OnInitDialog() {
    CSearchPanelDlg::OnInitDialog();
    FileTypeMap& map = GetFileTypeMap();
    if (map.empty()) LoadRegisteredFileTypes(map);
    m_model = std::make_unique<FileTypeListModel>(map);
    m_list.setModel(m_model.get());
    m_list.setIconSize(QSize(velta::views::kSmallIcon, velta::views::kSmallIcon));
    m_list.setCurrentIndex(0);
    return true;
}

void CSearchFileTypeDlg::GetTypeParam(SearchFileParam& param) const {
    const int row = m_list.currentIndex();
    // Covers a panel not yet initialised and a list without a selection: both ask for all files.
    if (m_model == nullptr || row < 0 || row >= m_model->rowCount()) {
        CopyField(param.masks, sizeof param.masks, "*");
        CopyField(param.title, sizeof param.title, "*");
        return;
    }
    CopyField(param.masks, sizeof param.masks, m_model->ValueAt(row));
    CopyField(param.title, sizeof param.title, row <= 1 ? "*" : m_model->KeyAt(row));
}
