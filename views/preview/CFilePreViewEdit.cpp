// The viewers' shared behaviour: loading, paging, the visible line count, and input passed on or swallowed.
#include "views/preview/CFilePreViewEdit.h"

#include <QKeyEvent>
#include <cmath>
#include <QScrollBar>
#include <QTextBlock>
#include <QWheelEvent>

#include "platform/ui/DialogTemplate.h"
#include "views/preview/CVscrollwnd.h"
#include "views/preview/PreviewScroll.h"

using namespace velta::views;

namespace {

constexpr int kDefaultTabStopDlu = 32;

}  // namespace

CFilePreViewEdit::CFilePreViewEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::NoContextMenu);
    setUndoRedoEnabled(false);
    document()->setDocumentMargin(2);
    // An edit control's default tab stops: every 32 dialog units.
    setTabStopDistance(velta::ui::MulDiv(kDefaultTabStopDlu, velta::ui::BaseUnitsFor("MS Shell Dlg", 8).x, 4));
}

bool CFilePreViewEdit::LoadFile() {
    m_lineCount = 0;
    m_visibleLines = 1;
    clear();
    if (!m_window.Open(m_path) || !LoadLines()) {
        m_window.Clear();
        m_lineCount = 0;
        m_visibleLines = 1;
        return false;
    }
    RecalcVisibleLines();
    return true;
}

void CFilePreViewEdit::ShowPage(uint32_t first) {
    if (m_lineCount == 0) return;
    setPlainText(PageToText(GetPageText(first)));
    // The font's measure can promise a line more than the laid-out page has room for: the last one must be seen.
    const QTextBlock last = document()->lastBlock();
    if (m_visibleLines > 1 && last.isValid() &&
        blockBoundingGeometry(last).translated(contentOffset()).bottom() > viewport()->height()) {
        --m_visibleLines;
        setPlainText(PageToText(GetPageText(first)));
    }
}

int CFilePreViewEdit::LinesThatFit() const {
    // Every line is one block; the last one must fit whole to be seen. Before any text the font gives the height.
    const QTextBlock first = document()->firstBlock();
    const qreal blockHeight = first.isValid() && !first.text().isEmpty() ? blockBoundingRect(first).height() : 0;
    const int lineHeight = std::max(1, static_cast<int>(std::ceil(std::max<qreal>(blockHeight, fontMetrics().lineSpacing()))));
    const int usable = viewport()->height() - 2 * static_cast<int>(document()->documentMargin());
    return std::max(0, usable / lineHeight);
}

void CFilePreViewEdit::RecalcVisibleLines() {
    if (m_lineCount == 0) return;
    m_visibleLines = static_cast<uint32_t>(std::max(1, LinesThatFit()));
}

void CFilePreViewEdit::keyPressEvent(QKeyEvent* e) {
    if (m_scrollTarget != nullptr) m_scrollTarget->OnViewKey(e->key());
    e->accept();
}

void CFilePreViewEdit::wheelEvent(QWheelEvent* e) {
    // One line a wheel message, whatever the delta.
    if (m_scrollTarget != nullptr) m_scrollTarget->ForwardScroll(e->angleDelta().y() > 0 ? SB_LINEUP : SB_LINEDOWN);
    e->accept();
}

void CFilePreViewEdit::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        e->accept();
        return;
    }
    QPlainTextEdit::mousePressEvent(e);
}

void CFilePreViewEdit::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }

void CFilePreViewEdit::inputMethodEvent(QInputMethodEvent* e) { e->accept(); }

void CFilePreViewEdit::resizeEvent(QResizeEvent* e) {
    QPlainTextEdit::resizeEvent(e);
    RecalcVisibleLines();
}
