// The Hex tab: 16 bytes a line with their offset and a character column.
#pragma once

#include "views/preview/CFilePreViewEdit.h"

class CHexFilePreViewEdit : public CFilePreViewEdit {
    Q_OBJECT
public:
    using CFilePreViewEdit::CFilePreViewEdit;

    uint32_t OffsetToLine(uint32_t offset) const override;
    uint32_t LineToOffset(uint32_t line) const override;
    std::string GetPageText(uint32_t first) override;
    void RecalcVisibleLines() override;

protected:
    bool LoadLines() override;
    QString PageToText(const std::string& page) const override;
    // Taking the focus drops any selection, so the page is never shown half marked.
    void focusInEvent(QFocusEvent* e) override;
};
