// The state of a check panel's one box.
#include "views/search/CSearchFileCheckDlg.h"

#include <QAbstractButton>

bool CSearchFileCheckDlg::IsTicked() const {
    const auto* box = ItemAs<QAbstractButton>(m_box);
    return box != nullptr && box->isChecked();
}
