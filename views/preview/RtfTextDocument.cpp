// RTF runs as character formats of a QTextDocument: one block per paragraph.
#include "views/preview/RtfTextDocument.h"

#include <QTextCursor>

#include "platform/ReadOnlyFile.h"
#include "views/preview/PreviewFileWindow.h"

namespace velta::views {

void FillTextDocument(const RtfDocument& rtf, QTextDocument& document) {
    document.clear();
    QTextCursor cursor(&document);
    const QTextCharFormat base = cursor.charFormat();
    for (const RtfRun& run : rtf.runs) {
        QTextCharFormat f = base;
        if (run.bold) f.setFontWeight(QFont::Bold);
        if (run.italic) f.setFontItalic(true);
        if (run.underline) f.setFontUnderline(true);
        if (run.halfPoints > 0) f.setFontPointSize(run.halfPoints / 2.0);
        if (run.hasColour) f.setForeground(QColor::fromRgb(run.colour));
        QString text = QString::fromUtf8(run.text.data(), static_cast<qsizetype>(run.text.size()));
        // insertText opens a block at each line feed; the line separator stays inside its block.
        cursor.insertText(text, f);
    }
}

bool LoadRtfFile(const std::string& path, QTextDocument& document) {
    ReadOnlyFile file;
    uint64_t size = 0;
    if (!file.Open(path) || !file.SizeBytes(size)) return false;
    if (size > PreviewFileWindow::kMaxFileBytes) size = PreviewFileWindow::kMaxFileBytes;
    std::string bytes(static_cast<size_t>(size), '\0');
    const int64_t got = file.ReadAt(bytes.data(), bytes.size(), 0);
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    FillTextDocument(RtfDocumentReader().Read(bytes), document);
    return true;
}

}  // namespace velta::views
