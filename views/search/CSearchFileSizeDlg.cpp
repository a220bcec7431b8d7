// The limit in bytes is the kilobytes times 1024; the kind is the list's index plus one.
#include "views/search/CSearchFileSizeDlg.h"

#include <QComboBox>
#include <QLineEdit>

#include "platform/ui/Text.h"
#include "views/search/SearchRules.h"

using namespace velta::res::search_file;

// Reads a size limit in kilobytes and hands it on in bytes. Validate must succeed before
// GetSizeParam, which uses the stored m_kilobytes and not the box.
CSearchFileSizeDlg::CSearchFileSizeDlg() : CSearchPanelDlg(kTemplate, false) { BindControl(kSizeValue, &m_value); }

bool CSearchFileSizeDlg::OnInitDialog() {
    CSearchPanelDlg::OnInitDialog();
    if (auto* kind = ItemAs<QComboBox>(kSizeKind)) {
        kind->addItem(QStringLiteral("less than"));
        kind->addItem(QStringLiteral("more than"));
        kind->setCurrentIndex(0);
    }
    m_value.setRange(0, static_cast<int>(kMaxSizeKb));
    m_value.setValue(static_cast<int>(m_kilobytes));
    // Ten digits are just enough for the largest value, 1000000000.
    if (QLineEdit* edit = m_value.findChild<QLineEdit*>()) edit->setMaxLength(kMaxDigits);
    return true;
}

bool CSearchFileSizeDlg::Validate() {
    const auto v = ParseBoxNumber(velta::ui::Utf8(m_value.cleanText()), 0, kMaxSizeKb);
    if (!v) return RefuseRange(this, 0, kMaxSizeKb);
    m_kilobytes = *v;
    return true;
}

SearchSizeLimit CSearchFileSizeDlg::GetSizeParam() const {
    const auto* kind = ItemAs<QComboBox>(kSizeKind);
    SearchSizeLimit limit;
    // With nothing selected the index is -1; it is raised to 0, so the kind becomes 1, "less
    // than".
    limit.kind = static_cast<uint32_t>((kind != nullptr ? std::max(0, kind->currentIndex()) : 0) + 1);
    // Computed in 64 bits: the top value gives 1024000000000, too large for 32 bits.
    limit.limit = m_kilobytes * 1024;
    return limit;
}
