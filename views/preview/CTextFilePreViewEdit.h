// The Text tab: the file cut into lines by line feeds and a length limit, indexed once behind a progress box.
#pragma once

#include <vector>

#include "views/preview/CFilePreViewEdit.h"

class CTextFilePreViewEdit : public CFilePreViewEdit {
    Q_OBJECT
public:
    using CFilePreViewEdit::CFilePreViewEdit;

    uint32_t OffsetToLine(uint32_t offset) const override;
    uint32_t LineToOffset(uint32_t line) const override;
    std::string GetPageText(uint32_t first) override;
    const std::vector<uint32_t>& LineIndex() const { return m_index; }

protected:
    bool LoadLines() override;
    QString PageToText(const std::string& page) const override;

private:
    std::vector<uint32_t> m_index;
};
