// An RTF file read into a QTextDocument for the RTF window.
#pragma once

#include <QTextDocument>
#include <string>

#include "views/preview/RtfDocumentReader.h"

namespace velta::views {

void FillTextDocument(const RtfDocument& rtf, QTextDocument& document);
// Reads the file (read errors end it where they happen) and fills the document; false when it cannot be opened.
bool LoadRtfFile(const std::string& path, QTextDocument& document);

}  // namespace velta::views
