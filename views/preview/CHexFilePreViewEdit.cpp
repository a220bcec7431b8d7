// The Hex tab's lines: a header, then 16 bytes a line read through the file window.
#include "views/preview/CHexFilePreViewEdit.h"

#include "platform/ui/DialogTemplate.h"
#include "views/preview/PreviewText.h"

using namespace velta::views;

namespace {

constexpr int kHexTabStopDlu = 15;

}  // namespace

bool CHexFilePreViewEdit::LoadLines() {
    // One tab stop every 15 dialog units of the dialog's font.
    setTabStopDistance(velta::ui::MulDiv(kHexTabStopDlu, velta::ui::BaseUnitsFor("MS Shell Dlg", 8).x, 4));
    SetLineCount(HexLineCount(m_window.FileSize()));
    return true;
}

uint32_t CHexFilePreViewEdit::OffsetToLine(uint32_t offset) const {
    return offset < m_window.FileSize() ? offset / kHexBytesPerLine : 0;
}

uint32_t CHexFilePreViewEdit::LineToOffset(uint32_t line) const { return line < LineCount() ? line * kHexBytesPerLine : 0; }

void CHexFilePreViewEdit::RecalcVisibleLines() {
    if (LineCount() == 0) return;
    // One line goes to the header.
    SetVisibleLines(static_cast<uint32_t>(std::max(1, LinesThatFit() - 1)));
}

std::string CHexFilePreViewEdit::GetPageText(uint32_t first) {
    std::string page = HexHeaderLine();
    const uint32_t n = LineCount();
    first = PageFirstLine(first, VisibleLines(), n);
    const uint32_t last = std::min<uint64_t>(uint64_t{first} + VisibleLines(), n);
    const uint32_t size = m_window.FileSize();
    for (uint32_t line = first; line < last; ++line) {
        const uint32_t offset = line * kHexBytesPerLine;
        const bool full = uint64_t{offset} + kHexBytesPerLine < size;
        const uint32_t count = full ? kHexBytesPerLine : size - offset;
        const int at = m_window.MapFileRange(offset, count);
        if (at < 0) continue;
        page += HexLine(offset, m_window.Data() + at, count, !full);
    }
    return page;
}

QString CHexFilePreViewEdit::PageToText(const std::string& page) const {
    // Bytes from 0x80 up are one character each, so the columns stay in line.
    QString text = QString::fromLatin1(page.data(), static_cast<qsizetype>(page.size()));
    text.remove(QLatin1Char('\r'));
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text;
}

void CHexFilePreViewEdit::focusInEvent(QFocusEvent* e) {
    CFilePreViewEdit::focusInEvent(e);
    QTextCursor c = textCursor();
    c.clearSelection();
    setTextCursor(c);
    ensureCursorVisible();
}
