// The Text tab's lines: the index built once on a worker behind the "Loading file..." box, then pages of lines.
#include "views/preview/CTextFilePreViewEdit.h"

#include "app/dialogs/CBuildDirectoryDlg.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Resources.h"
#include "platform/ui/UiThread.h"
#include "views/preview/PreviewText.h"

using namespace velta::views;

// Builds a table of line starts for the whole file and cuts pages out of it. LoadLines has to come
// first, since the other methods read the index and line count it sets. The table has one entry
// more than there are lines, so the entry after a line's own marks its end.
bool CTextFilePreViewEdit::LoadLines() {
    CBuildDirectoryDlg progress(CBuildDirectoryDlg::kPreviewTemplate);
    progress.SetCancelBlocked(true);
    QWidget* main = velta::ui::MainWnd();
    // Remembered so that a main window already disabled before loading stays disabled afterwards.
    const bool mainWasEnabled = main != nullptr && main->isEnabled();
    progress.Create();
    if (main != nullptr) main->setEnabled(false);
    progress.BeginStep(velta::ui::LoadStr(kStrLoadingFile).c_str(), kIndexProgressSteps);
    const ReadBytes read = [this](uint32_t offset, const uint8_t*& data) -> size_t {
        // Asking for one byte is enough to bring in the window around it; the result then offers
        // all bytes up to that window's end, and 0 reports a failed mapping.
        const int at = m_window.MapFileRange(offset, 1);
        if (at < 0) return 0;
        data = m_window.Data() + at;
        return m_window.WindowEnd() - offset;
    };
    const uint32_t size = m_window.FileSize();
    // Indexing reads up to 100 MiB byte by byte: it runs on a worker while this thread keeps the windows alive.
    velta::ui::WaitForWorker([&] { m_index = BuildLineIndex(size, read, [&](int step) { progress.SetPos(step); }); });
    progress.SetPos(kIndexProgressSteps);
    progress.DestroyWindow();
    if (main != nullptr && mainWasEnabled) main->setEnabled(true);
    SetLineCount(m_index.size() > 1 ? static_cast<uint32_t>(m_index.size() - 1) : 0);
    return LineCount() > 0;
}

uint32_t CTextFilePreViewEdit::OffsetToLine(uint32_t offset) const {
    if (offset >= m_window.FileSize() || LineCount() == 0) return 0;
    uint32_t low = 0, high = LineCount();
    while (high - low > 1) {
        const uint32_t mid = low + (high - low) / 2;
        if (offset < m_index[mid]) high = mid;
        else low = mid;
    }
    return low;
}

uint32_t CTextFilePreViewEdit::LineToOffset(uint32_t line) const {
    return line < LineCount() && !m_index.empty() ? m_index[line] : 0;
}

std::string CTextFilePreViewEdit::GetPageText(uint32_t first) {
    std::string page;
    const uint32_t n = LineCount();
    first = PageFirstLine(first, VisibleLines(), n);
    // Added in 64 bits so that a first line near the 32-bit limit cannot wrap.
    const uint32_t last = std::min<uint64_t>(uint64_t{first} + VisibleLines(), n);
    for (uint32_t line = first; line < last; ++line) {
        const uint32_t begin = m_index[line];
        const uint32_t count = std::min(m_index[line + 1] - begin, kTextLineMaxBytes);
        const int at = m_window.MapFileRange(begin, count);
        // A line that cannot be mapped is left out and the page goes on with the next.
        if (at < 0) continue;
        page += TextLine(m_window.Data() + at, count);
    }
    return page;
}

QString CTextFilePreViewEdit::PageToText(const std::string& page) const {
    QString text = QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size()));
    text.remove(QLatin1Char('\r'));
    // A final line feed would show as an extra empty line.
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text;
}
