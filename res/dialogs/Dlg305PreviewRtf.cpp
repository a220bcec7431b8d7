// The RTF window's template: a captioned, resizable window filled by a read-only rich edit.
#include "res/dialogs/Dlg305PreviewRtf.h"

namespace velta::res::preview_rtf {

using namespace velta::ui;

const DlgTemplate kTemplate{kId, QSize(262, 249), "Microsoft Sans Serif", 9, kDlgCaption,
                            {
                                {kRichEdit, CtlKind::Custom, "", QRect(0, 0, 262, 249), kStyleMultiline | kStyleReadOnly},
                            }};

}  // namespace velta::res::preview_rtf
