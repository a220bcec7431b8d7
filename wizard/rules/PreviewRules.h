// Which found files the file page previews, and which viewer a written preview file goes to.
#pragma once

#include <cstdint>
#include <string>

class IFileProperties;

// The largest file the page previews: 100 MiB.
inline constexpr int64_t kMaxPreviewBytes = 104857600;

// 0 when the file can be previewed, else the string id of the refusal.
int PreviewRefusal(const IFileProperties* properties);

enum class PreviewViewer {
    Rtf,             // the RTF window
    OfficeChecked,   // the outside viewer after its own compound-document check
    OfficeUnchecked, // the outside viewer whatever the content (".docx", ".xlsx")
    InvalidOffice,   // ".doc" or ".xls" that is no Word or Excel document: a warning, then the preview dialog
    Preview,         // the preview dialog
};

// The first viewer that takes the file, from the probes of the written file and the display name's extension.
PreviewViewer ChoosePreviewViewer(bool isRtf, bool isOfficeCompound, const std::string& displayName);
