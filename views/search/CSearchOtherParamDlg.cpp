// The two boxes of the other panel, exchanged with their fields.
#include "views/search/CSearchOtherParamDlg.h"

void CSearchOtherParamDlg::DoDataExchange(velta::ui::DataExchange& dx) {
    dx.Check(velta::res::search_file::kCaseSensitive, m_matchCase);
    dx.Check(velta::res::search_file::kIncludeEncrypted, m_includeEncrypted);
}
