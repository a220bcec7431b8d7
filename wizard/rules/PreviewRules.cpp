// The file page's preview refusals and its choice of viewer.
#include "wizard/rules/PreviewRules.h"

#include "engine/model/IFileProperties.h"
#include "platform/AsciiCase.h"

namespace {

// Decides in two steps how a found file is previewed: PreviewRefusal judges the recorded
// properties, and ChoosePreviewViewer later picks a viewer from probe results and the name. Both
// take the first rule that matches, so the order of the tests is part of the result.
constexpr int kStrCannotPreview = 268;
constexpr int kStrCannotPreviewDirectory = 269;
constexpr int kStrCannotPreviewEncrypted = 270;
constexpr int kStrCannotPreviewOver100M = 271;

}  // namespace

int PreviewRefusal(const IFileProperties* p) {
    if (p == nullptr || p->GetFileSize() == 0) return kStrCannotPreview;
    const uint32_t mask = p->GetValidFieldMask();
    // Without valid attributes (carved files) nothing more is known to refuse on.
    if ((mask & kValidAttributes) == 0) return 0;
    if ((p->GetAttributes() & kAttrDirectory) != 0) return kStrCannotPreviewDirectory;
    if ((p->GetAttributes() & kAttrEncrypted) != 0) return kStrCannotPreviewEncrypted;
    if ((mask & kValidSize) == 0) return 0;
    // Exactly 104857600 bytes still pass; one byte more is refused.
    if (p->GetFileSize() > kMaxPreviewBytes) return kStrCannotPreviewOver100M;
    return 0;
}

PreviewViewer ChoosePreviewViewer(bool isRtf, bool isOfficeCompound, const std::string& displayName) {
    if (isRtf) return PreviewViewer::Rtf;
    if (isOfficeCompound) return PreviewViewer::OfficeChecked;
    const size_t dot = displayName.rfind('.');
    // The view is cut from displayName itself; a substr of the string would be a temporary and
    // leave ext dangling.
    const std::string_view ext = dot == std::string::npos ? std::string_view() : std::string_view(displayName).substr(dot);
    if (velta::EqualsIgnoringAsciiCase(ext, ".xlsx") || velta::EqualsIgnoringAsciiCase(ext, ".docx")) {
        return PreviewViewer::OfficeUnchecked;
    }
    // Real compound documents have already returned above, so these extensions arrive here only
    // when that probe said no.
    if (velta::EqualsIgnoringAsciiCase(ext, ".xls") || velta::EqualsIgnoringAsciiCase(ext, ".doc")) {
        return PreviewViewer::InvalidOffice;
    }
    return PreviewViewer::Preview;
}
