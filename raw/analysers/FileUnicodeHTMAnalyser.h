// HTML in UTF-16: the byte-order mark and a tag, measured to the closing root tag.
#pragma once

#include <span>

#include "raw/IRawFileAnalyser.h"

class FileUnicodeHTMAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};

// The first bytes of a UTF-16 HTML file: the byte-order mark and "<".
bool IsUtf16HtmlStart(std::span<const uint8_t> bytes);
// The UTF-16 scan of a hit that starts so; false, with no size, when it is no HTML or cannot be read to its end.
bool MeasureUtf16Html(CRawFileInfo& hit, IStorageDevice* device);
