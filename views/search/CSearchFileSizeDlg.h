// The size panel: "less than" or "more than" a number of kilobytes.
#pragma once

#include <QSpinBox>
#include <cstdint>

#include "res/dialogs/Dlg251SearchFile.h"
#include "views/filters/SearchFileParam.h"
#include "views/search/CSearchPanelDlg.h"

class CSearchFileSizeDlg : public CSearchPanelDlg {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::search_file::kSizeId;
    static constexpr int kMaxDigits = 10;

    CSearchFileSizeDlg();

    // False, after the range message, when the number is not 0 to 1000000000.
    bool Validate();
    SearchSizeLimit GetSizeParam() const;
    QSpinBox& Value() { return m_value; }

protected:
    bool OnInitDialog() override;

private:
    uint64_t m_kilobytes = 0;
    QSpinBox m_value;
};
