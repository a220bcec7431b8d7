// The common read-only viewer of the Text and Hex tabs: one page of text at a time over a 1 MiB window of the
// file; keys and the wheel go to the dialog's scroll window, nothing can be typed.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <cstdint>
#include <string>

#include "views/preview/CVscrollwnd.h"
#include "views/preview/PreviewFileWindow.h"

class CFilePreViewEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CFilePreViewEdit(QWidget* parent = nullptr);

    void SetScrollTarget(CVscrollwnd* target) { m_scrollTarget = target; }
    void SetPath(const std::string& path) { m_path = path; }

    virtual uint32_t OffsetToLine(uint32_t offset) const = 0;
    virtual uint32_t LineToOffset(uint32_t line) const = 0;
    // False leaves the view empty.
    bool LoadFile();
    virtual std::string GetPageText(uint32_t first) = 0;
    virtual void RecalcVisibleLines();

    // Shows the page from first on; nothing while the view is empty.
    void ShowPage(uint32_t first);
    uint32_t LineCount() const { return m_lineCount; }
    uint32_t VisibleLines() const { return m_visibleLines; }
    velta::views::PreviewFileWindow& Window() { return m_window; }

protected:
    virtual bool LoadLines() = 0;
    virtual QString PageToText(const std::string& page) const = 0;
    void SetLineCount(uint32_t n) { m_lineCount = n; }
    void SetVisibleLines(uint32_t n) { m_visibleLines = n; }
    int LinesThatFit() const;

    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

    velta::views::PreviewFileWindow m_window;
    std::string m_path;

private:
    QPointer<CVscrollwnd> m_scrollTarget;
    uint32_t m_lineCount = 0;
    uint32_t m_visibleLines = 1;
};
